// Reference counting for the interfaces the device hands out: every object starts with one
// reference and deletes itself when the last one is released. One thread uses the device.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

template <class Interface>
class RefCounted : public Interface {
 public:
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    if (references_ == 0) return 0;  // an over-release; the object is already gone or going
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // References held now (the device checks none but its own remain before replacing an object).
  ULONG References() const { return references_; }

 protected:
  RefCounted() = default;
  ~RefCounted() override = default;

 private:
  ULONG references_ = 1;
};

}  // namespace d3d8
