// The program's dialog resources, registered during static initialisation; constructed on first
// use so that registration works whatever order the translation units start in.
#include "platform/win32/dialog/dialog_template.h"

#include <map>

namespace win32 {
namespace {

struct Resource {
  WORD language;
  const DialogTemplate* dialogTemplate;
};

std::map<WORD, Resource>& Resources() {
  static std::map<WORD, Resource> resources;
  return resources;
}

}  // namespace

void RegisterDialogResource(WORD id, WORD language, const DialogTemplate* dialogTemplate) {
  if (!dialogTemplate) {
    Resources().erase(id);
    return;
  }
  Resources()[id] = Resource{language, dialogTemplate};
}

// Named (string) resources are not supported: a program built for this layer names its
// dialogs by number.
const DialogTemplate* FindDialogResource(LPCSTR name) {
  if (!name || !IS_INTRESOURCE(name)) return nullptr;
  auto it = Resources().find(static_cast<WORD>(reinterpret_cast<UINT_PTR>(name)));
  return it == Resources().end() ? nullptr : it->second.dialogTemplate;
}

std::vector<const DialogTemplate*> DialogResources() {
  std::vector<const DialogTemplate*> templates;
  for (const auto& [id, resource] : Resources()) templates.push_back(resource.dialogTemplate);
  return templates;
}

}  // namespace win32
