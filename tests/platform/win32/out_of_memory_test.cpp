// Running out of memory inside a window call, on the headless window system: the call fails with
// its failure result and leaves nothing half made, destruction needs no memory at all, and once
// memory is back the same call succeeds. The memory runs out through the test executable's own
// operator new.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "message_log.h"
#include "platform/win32/dialog/dialog_template.h"
#include "tests/support/failing_new.h"

namespace {

using testsupport::FailingAllocations;
using namespace win32_test;

INT_PTR CALLBACK EndingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) EndDialog(dialog, 5);
  return FALSE;
}

const win32::DialogItemTemplate kItems[] = {
    {WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 5, 5, 40, 14, IDOK, 0x0080, "OK"},
};
const win32::DialogTemplate kTemplate = {WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 60, 30, "Memory", 8,
                                         "MS Sans Serif", kItems, 1};
constexpr WORD kTemplateId = 950;
const win32::DialogResource kResource(kTemplateId, 2057, &kTemplate);

struct State {
  HWND window = nullptr;
  std::string name;  // made before the memory runs out
};

struct Call {
  const char* name;
  std::function<void(State&)> prepare;  // with memory
  std::function<LRESULT(State&)> call;  // without, then again with
  LRESULT failed;                       // its result without memory
  std::function<void(State&)> check;    // after the failed call: nothing was left half made
};

void PrintTo(const Call& call, std::ostream* out) { *out << call.name; }

class WindowMemory : public testing::TestWithParam<Call> {
 protected:
  void SetUp() override { Reset(); }
};

TEST_P(WindowMemory, FailsWithoutMemoryAndSucceedsWithIt) {
  const Call& call = GetParam();
  State state;
  if (call.prepare) call.prepare(state);
  LRESULT without = 0;
  size_t refused = 0;
  {
    FailingAllocations shortage;
    without = call.call(state);
    refused = shortage.Refused();
  }
  EXPECT_EQ(without, call.failed);
  EXPECT_GT(refused, 0u) << "the call took no memory: the case shows nothing";
  if (call.check) call.check(state);
  EXPECT_NE(call.call(state), call.failed);
}

LRESULT AsResult(HWND window) { return reinterpret_cast<LRESULT>(window); }

INSTANTIATE_TEST_SUITE_P(
    Calls, WindowMemory,
    testing::Values(
        Call{"RegisterClassA", [](State& s) { s.name = "Memory class with a long name beyond any short buffer"; },
             [](State& s) {
               WNDCLASSA cls{};
               cls.lpfnWndProc = RecordingProc;
               cls.lpszClassName = s.name.c_str();
               return static_cast<LRESULT>(RegisterClassA(&cls));
             },
             0, nullptr},
        Call{"CreateWindowExAOfATopLevelWindow", nullptr,
             [](State&) { return AsResult(CreateTopLevel(WS_POPUP, 0, 0, 40, 30)); }, 0,
             [](State&) { EXPECT_TRUE(win32::headless::TopLevelWindows().empty()); }},
        Call{"CreateWindowExAOfAChild", [](State& s) { s.window = CreateTopLevel(WS_POPUP, 0, 0, 40, 30); },
             [](State& s) { return AsResult(CreateChild(s.window, 7, 0, 0, 10, 10)); }, 0,
             [](State& s) { EXPECT_EQ(GetDlgItem(s.window, 7), nullptr); }},
        // The queue grows by blocks: enough messages to need a new one, each numbered.
        Call{"PostMessageA", nullptr,
             [](State&) {
               for (WPARAM i = 0; i < 64; ++i) {
                 if (!PostMessageA(nullptr, WM_USER, i, 0)) return static_cast<LRESULT>(FALSE);
               }
               return static_cast<LRESULT>(TRUE);
             },
             FALSE,
             [](State&) {
               MSG msg;
               WPARAM next = 0;
               while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) EXPECT_EQ(msg.wParam, next++);
               EXPECT_LT(next, 64u) << "every message was taken";
             }},
        Call{"TranslateMessageOfAKey", nullptr,
             [](State&) {
               const MSG key{nullptr, WM_KEYDOWN, 'A', 0, 0, {0, 0}};
               return static_cast<LRESULT>(TranslateMessage(&key));
             },
             FALSE, nullptr},
        // A window of a plain class: the recording one would itself want memory for the message.
        Call{"SetWindowTextA", [](State& s) {
               WNDCLASSA cls{};
               cls.lpfnWndProc = DefWindowProcA;
               cls.lpszClassName = "Plain";
               RegisterClassA(&cls);
               s.window = CreateWindowExA(0, "Plain", "old", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
               s.name = std::string(200, 'n');
             },
             [](State& s) { return static_cast<LRESULT>(SetWindowTextA(s.window, s.name.c_str())); }, FALSE,
             [](State& s) {
               char text[8] = {};
               GetWindowTextA(s.window, text, sizeof text);
               EXPECT_STREQ(text, "old");
             }},
        Call{"DialogBoxParamA", nullptr,
             [](State&) {
               return static_cast<LRESULT>(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kTemplateId), nullptr,
                                                           EndingProc, 0));
             },
             -1, [](State&) { EXPECT_TRUE(win32::headless::TopLevelWindows().empty()); }}),
    [](const testing::TestParamInfo<Call>& info) { return std::string(info.param.name); });

// A window with children goes without taking any memory.
TEST(WindowMemoryFree, DestroyWindowTakesNoMemory) {
  Reset();
  HWND parent = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  for (int id = 1; id <= 5; ++id) CreateChild(CreateChild(parent, id, 0, 0, 10, 10), 10 + id, 0, 0, 5, 5);
  BOOL destroyed = FALSE;
  size_t refused = 1;
  {
    FailingAllocations shortage;
    destroyed = DestroyWindow(parent);
    refused = shortage.Refused();
  }
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(refused, 0u);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_TRUE(win32::headless::TopLevelWindows().empty());
  // Every window got its WM_DESTROY and WM_NCDESTROY: the parent, five children, five grandchildren.
  EXPECT_EQ(Only(WM_DESTROY).size(), 11u);
  EXPECT_EQ(Only(WM_NCDESTROY).size(), 11u);
}

}  // namespace
