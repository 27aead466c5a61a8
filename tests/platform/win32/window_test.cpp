/*
 * Exercises the Win32 window calls on a headless screen, from class registration to destruction,
 * and compares return values, window state and messages. Windows of the class "Recorder" write
 * their messages to a shared log. An override set by a test sees these messages and can answer one
 * in the procedure's place by returning true with a result. Tests that compare the whole log clear
 * it after their setup, so that creation messages do not mix in. Expected rectangles follow from
 * one set of frame sizes, such as 3 pixels of fixed frame and 19 of caption.
 */
#include <gtest/gtest.h>

#include "message_log.h"

using namespace win32_test;
namespace headless = win32::headless;

namespace {

// Reset leaves the class "Recorder" registered, which the tests use without registering it
// themselves.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
};

// Leaves every message to the default handling and records nothing, so windows of its classes do
// not show up in the log.
LRESULT CALLBACK PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Fills in just a procedure and a name, which is enough to register. A null name is accepted here
// so that a test can see registration refuse it.
WNDCLASSA ClassNamed(const char* name) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = PlainProc;
  cls.lpszClassName = name;
  return cls;
}

std::vector<UINT> Messages() {
  std::vector<UINT> numbers;
  for (const Received& r : Log()) numbers.push_back(r.message);
  return numbers;
}

// A class name is taken from registration until it is unregistered, compared without regard to
// case. A window holds its class: unregistering fails while the window lives and works once it is
// destroyed.
TEST_F(WindowTest, ClassesRegisterOnceAndUnregisterOnlyWithoutWindows) {
  WNDCLASSA cls = ClassNamed("Direct3D");
  const ATOM atom = RegisterClassA(&cls);
  EXPECT_NE(atom, 0);
  EXPECT_EQ(RegisterClassA(&cls), 0);  // duplicate name
  WNDCLASSA sameOtherCase = ClassNamed("DIRECT3D");
  EXPECT_EQ(RegisterClassA(&sameOtherCase), 0);

  HWND hwnd = CreateWindowExA(0, "Direct3D", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_FALSE(UnregisterClassA("Direct3D", nullptr));  // a window of the class exists
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(UnregisterClassA("Direct3D", nullptr));
  EXPECT_FALSE(UnregisterClassA("Direct3D", nullptr));  // gone now
  EXPECT_FALSE(UnregisterClassA("NoSuchClass", nullptr));
  EXPECT_NE(RegisterClassA(&cls), 0);  // the name is free again

  // A window can name its class by atom.
  WNDCLASSA byAtomClass = ClassNamed("ByAtom");
  const ATOM byAtomAtom = RegisterClassA(&byAtomClass);
  ASSERT_NE(byAtomAtom, 0);
  HWND byAtom = CreateWindowExA(0, MAKEINTRESOURCEA(byAtomAtom), "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(byAtom, nullptr);
}

TEST_F(WindowTest, BadClassesAndUnknownClassNamesFail) {
  WNDCLASSA noProc = ClassNamed("A");
  noProc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassA(&noProc), 0);
  WNDCLASSA noName = ClassNamed(nullptr);
  EXPECT_EQ(RegisterClassA(&noName), 0);
  WNDCLASSA empty = ClassNamed("");
  EXPECT_EQ(RegisterClassA(&empty), 0);
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  EXPECT_EQ(CreateWindowExA(0, "Unknown", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // A child needs a live parent.
  EXPECT_EQ(CreateChild(nullptr, 1, 0, 0, 1, 1), nullptr);
}

TEST_F(WindowTest, CreationSendsNcCreateThenCreateWithTheCreationParameter) {
  int param = 0;
  HWND hwnd = CreateWindowExA(0, "Recorder", "Cel", WS_OVERLAPPED | WS_SYSMENU, 5, 6, 300, 200, nullptr,
                              nullptr, nullptr, &param);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_GE(Log().size(), 2u);
  EXPECT_EQ(Log()[0].message, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(Log()[1].message, static_cast<UINT>(WM_CREATE));
  Log().clear();

  // The creation record lives only during creation: look at it from inside the procedure.

  SetOverride([&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT*) {
    // The lParam of WM_CREATE points to the record, whose values are the arguments of the second
    // CreateWindowExA below. Returning false lets the message go on to its usual handling.
    if (message == WM_CREATE) {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      EXPECT_EQ(cs->lpCreateParams, &param);
      EXPECT_EQ(cs->x, 7);
      EXPECT_EQ(cs->cx, 50);
      EXPECT_STREQ(cs->lpszName, "Named");
    }
    return false;
  });
  HWND second = CreateWindowExA(0, "Recorder", "Named", WS_POPUP, 7, 8, 50, 60, nullptr, nullptr, nullptr, &param);
  ASSERT_NE(second, nullptr);
  char text[16];
  EXPECT_EQ(GetWindowTextA(second, text, sizeof text), 5);
  EXPECT_STREQ(text, "Named");
}

TEST_F(WindowTest, ACreationHandlerCanRefuseTheWindow) {
  // Returning true makes *result the procedure's answer. For WM_CREATE, -1 refuses the window,
  // which then gets a WM_DESTROY and is gone from the top-level list; for WM_NCCREATE the refusal
  // is FALSE.
  SetOverride([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_CREATE) return false;
    *result = -1;
    return true;
  });
  EXPECT_EQ(CreateTopLevel(WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(Only(WM_DESTROY).size(), 1u);
  EXPECT_TRUE(headless::TopLevelWindows().empty());
  SetOverride([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != WM_NCCREATE) return false;
    *result = FALSE;
    return true;
  });
  EXPECT_EQ(CreateTopLevel(WS_POPUP, 0, 0, 10, 10), nullptr);
}

// Outer rectangle to client rectangle, for the styles the program and the dialog use.
TEST_F(WindowTest, FrameMetricsGiveTheClientArea) {
  struct Case {
    DWORD style;
    DWORD exStyle;
    RECT client;  // in screen pixels, for a 640 x 480 window at (10, 20)
  };
  // A caption or dialog frame is 3 wide with 19 of caption, so the client starts at 10 + 3 = 13
  // and 20 + 3 + 19 = 42. A plain popup has no frame, and WS_BORDER takes 1 on each side. The
  // sizable frame of WS_OVERLAPPEDWINDOW takes 4, giving 14 and 20 + 4 + 19 = 43.
  const Case cases[] = {
      {WS_OVERLAPPED | WS_SYSMENU, 0, {13, 42, 13 + 634, 42 + 455}},
      {WS_POPUP, 0, {10, 20, 650, 500}},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, {13, 42, 647, 497}},
      {WS_POPUP | WS_BORDER, 0, {11, 21, 649, 499}},
      {WS_OVERLAPPEDWINDOW, 0, {14, 43, 646, 496}},
  };
  for (const Case& c : cases) {
    HWND hwnd = CreateWindowExA(c.exStyle, "Recorder", "", c.style, 10, 20, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(hwnd, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, c.client.right - c.client.left) << std::hex << c.style;
    EXPECT_EQ(client.bottom, c.client.bottom - c.client.top) << std::hex << c.style;
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(hwnd, &origin));
    EXPECT_EQ(origin.x, c.client.left) << std::hex << c.style;
    EXPECT_EQ(origin.y, c.client.top) << std::hex << c.style;
    ASSERT_TRUE(ScreenToClient(hwnd, &origin));
    EXPECT_EQ(origin.x, 0);
    RECT outer;
    ASSERT_TRUE(GetWindowRect(hwnd, &outer));
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.bottom, 500);
    // AdjustWindowRect is the inverse.
    RECT adjusted = c.client;
    // The style is read back from the window because creation adds the caption bits to
    // WS_OVERLAPPED; the style in the table lacks them.
    ASSERT_TRUE(AdjustWindowRect(&adjusted, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), FALSE));
    // AdjustWindowRect has no parameter for the extended style, so it cannot account for
    // WS_EX_DLGMODALFRAME, and that case is left out.
    if (c.exStyle == 0) {
      EXPECT_EQ(adjusted.left, 10);
      EXPECT_EQ(adjusted.top, 20);
      EXPECT_EQ(adjusted.right, 650);
      EXPECT_EQ(adjusted.bottom, 500);
    }
    DestroyWindow(hwnd);
  }
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXFIXEDFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYFIXEDFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
}

TEST_F(WindowTest, ChildWindowsSitInTheirParentsClientArea) {
  HWND parent = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 100, 100, 300, 200);
  HWND child = CreateChild(parent, 1001, 10, 20, 50, 14);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_EQ(GetParent(parent), nullptr);
  EXPECT_EQ(GetWindowLongA(child, GWL_ID), 1001);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(child, &rect));
  // Parent corner 100, frame 3, then the child's own 10; downwards the caption's 19 comes in as
  // well, giving 142.
  EXPECT_EQ(rect.left, 100 + 3 + 10);
  EXPECT_EQ(rect.top, 100 + 3 + 19 + 20);
  EXPECT_EQ(rect.right - rect.left, 50);
  ASSERT_TRUE(GetClientRect(child, &rect));
  EXPECT_EQ(rect.right, 50);
  EXPECT_EQ(rect.bottom, 14);
  // Only top-level windows are top-level.
  EXPECT_EQ(headless::TopLevelWindows(), std::vector<HWND>{parent});
  // Moving the parent carries the child.
  ASSERT_TRUE(MoveWindow(parent, 0, 0, 300, 200, FALSE));
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 13);
  EXPECT_EQ(p.y, 42);
}

TEST_F(WindowTest, DestroySendsDestroyParentFirstAndNcDestroyChildrenFirst) {
  HWND parent = CreateTopLevel(WS_POPUP, 0, 0, 100, 100);
  HWND child = CreateChild(parent, 1, 0, 0, 10, 10);
  HWND grandchild = CreateChild(child, 2, 0, 0, 5, 5);
  Log().clear();
  SetOverride([&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
    // While the parent hears WM_DESTROY its children still exist.
    if (hwnd == parent && message == WM_DESTROY) {
      EXPECT_TRUE(IsWindow(child));
    }
    return false;
  });
  ASSERT_TRUE(DestroyWindow(parent));
  // WM_DESTROY goes down the tree while the windows still exist, and WM_NCDESTROY comes back up
  // it, so a parent outlives its children until its own last message.
  const std::vector<Received> expected = {
      {parent, WM_DESTROY, 0, 0},        {child, WM_DESTROY, 0, 0},  {grandchild, WM_DESTROY, 0, 0},
      {grandchild, WM_NCDESTROY, 0, 0},  {child, WM_NCDESTROY, 0, 0}, {parent, WM_NCDESTROY, 0, 0},
  };
  EXPECT_EQ(Log(), expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_FALSE(DestroyWindow(parent));  // stale handles are never reused
  RECT rect;
  EXPECT_FALSE(GetClientRect(parent, &rect));
  // Destroying a child alone leaves the parent.
  HWND other = CreateTopLevel(WS_POPUP, 0, 0, 100, 100);
  HWND button = CreateChild(other, 3, 0, 0, 10, 10);
  ASSERT_TRUE(DestroyWindow(button));
  EXPECT_TRUE(IsWindow(other));
}

TEST_F(WindowTest, DefaultHandlingClosesAndDestroys) {
  HWND hwnd = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 100, 100);
  Log().clear();
  // The default handling is a chain: SC_CLOSE sends WM_CLOSE, whose default destroys the window,
  // which brings the last two messages. Answering WM_CLOSE, as done further down, breaks the
  // chain.
  SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(hwnd));

  // A procedure that answers WM_CLOSE itself keeps its window.
  HWND kept = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 100, 100);
  SetOverride([](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
    *result = 0;
    return message == WM_CLOSE;
  });
  headless::RequestClose(kept);
  MSG msg;
  // RequestClose puts WM_CLOSE in the queue, and it reaches the procedure at DispatchMessageA. The
  // filter from WM_CLOSE to WM_CLOSE passes over anything else that is waiting.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(msg.hwnd, kept);
  DispatchMessageA(&msg);
  EXPECT_TRUE(IsWindow(kept));
  // Everything else is answered with 0.
  EXPECT_EQ(DefWindowProcA(kept, WM_USER + 77, 1, 2), 0);
  // The default answer to WM_NCCREATE must be TRUE, since FALSE would refuse the window; a
  // procedure that passes everything on, like PlainProc, depends on it.
  EXPECT_EQ(CallWindowProcA(PlainProc, kept, WM_NCCREATE, 0, 0), TRUE);
}

TEST_F(WindowTest, ShowWindowReportsThePreviousVisibility) {
  HWND hwnd = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 100, 100);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  // The result is the visibility before the call, not success: FALSE here, TRUE for the second
  // SW_SHOW, which changes nothing and sends no further WM_SHOWWINDOW.
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_EQ(Only(WM_SHOWWINDOW).size(), 1u);
  EXPECT_EQ(GetActiveWindow(), hwnd);
  EXPECT_EQ(GetFocus(), hwnd);  // activation gives the window the focus
  EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_EQ(GetFocus(), nullptr);
  // A visible child of a hidden parent is not visible.
  HWND child = CreateChild(hwnd, 1, 0, 0, 5, 5);
  // The answer depends on the parent as well as on the child's own style, so showing the parent is
  // enough to turn it to TRUE.
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(hwnd, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  // WS_VISIBLE at creation shows the window.
  HWND shown = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_TRUE(IsWindowVisible(shown));
}

TEST_F(WindowTest, FocusMovesWithKillAndSetFocus) {
  HWND top = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND a = CreateChild(top, 1, 0, 0, 10, 10);
  HWND b = CreateChild(top, 2, 20, 0, 10, 10);
  SetFocus(a);
  Log().clear();
  // SetFocus returns the window that had the focus. The window losing it hears first, and both
  // messages name the other window in wParam.
  EXPECT_EQ(SetFocus(b), a);
  const std::vector<Received> expected = {
      {a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b), 0},
      {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a), 0},
  };
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(SetFocus(b), b);  // no change, no messages
  EXPECT_EQ(Log().size(), 2u);
  // A window that is disabled gives up the focus; destroying it too.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  SetFocus(a);
  DestroyWindow(a);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(0x99)), nullptr);
}

TEST_F(WindowTest, ActivatingAnotherWindowDeactivatesTheFirst) {
  HWND first = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND second = CreateTopLevel(WS_POPUP, 0, 0, 100, 100);
  Log().clear();
  // The second window is not visible, yet it can be made active. The deactivated window hears
  // first, and lParam names the other side.
  ASSERT_TRUE(SetForegroundWindow(second));
  EXPECT_EQ(GetActiveWindow(), second);
  const auto activations = Only(WM_ACTIVATE);
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0], (Received{first, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(second)}));
  EXPECT_EQ(activations[1], (Received{second, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(first)}));
  DestroyWindow(second);
  // Destroying the active window leaves none active; the first one is not activated in its place.
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_FALSE(SetForegroundWindow(second));
}

TEST_F(WindowTest, EnableWindowReturnsThePreviousDisabledState) {
  HWND hwnd = CreateTopLevel(WS_POPUP, 0, 0, 10, 10);
  Log().clear();
  // The result is the disabled state before the call, so FALSE means the window was enabled. Three
  // calls give two messages, because the second one changes nothing.
  EXPECT_FALSE(EnableWindow(hwnd, FALSE));  // was enabled
  EXPECT_FALSE(IsWindowEnabled(hwnd));
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_DISABLED);
  EXPECT_TRUE(EnableWindow(hwnd, FALSE));  // was disabled; no second message
  EXPECT_TRUE(EnableWindow(hwnd, TRUE));
  EXPECT_TRUE(IsWindowEnabled(hwnd));
  const std::vector<Received> expected = {{hwnd, WM_ENABLE, FALSE, 0}, {hwnd, WM_ENABLE, TRUE, 0}};
  EXPECT_EQ(Log(), expected);
  HWND disabledAtCreation = CreateTopLevel(WS_POPUP | WS_DISABLED, 0, 0, 10, 10);
  EXPECT_FALSE(IsWindowEnabled(disabledAtCreation));
  EXPECT_FALSE(IsWindowEnabled(nullptr));
}

TEST_F(WindowTest, WindowLongsKeepTheirValues) {
  HWND hwnd = CreateTopLevel(WS_POPUP, 0, 0, 10, 10);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0);
  EXPECT_EQ(SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0x12345678), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_USERDATA), 0x12345678);
  EXPECT_EQ(SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, -5), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd, DWLP_MSGRESULT), -5);
  // On a 64-bit build the eight-byte DWLP_MSGRESULT sits at offset 0, so offset 8 is the first
  // byte after it and the two values do not overlap.
  EXPECT_EQ(SetWindowLongA(hwnd, 8, 77), 0);  // the class's extra bytes
  EXPECT_EQ(GetWindowLongA(hwnd, 8), 77);
  EXPECT_EQ(GetWindowLongA(hwnd, 14), 0);  // past the extra bytes
  EXPECT_EQ(GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&RecordingProc));
  const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
  EXPECT_EQ(static_cast<DWORD>(style), static_cast<DWORD>(WS_POPUP));
  SetWindowLongA(hwnd, GWL_STYLE, style | WS_BORDER);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(GetWindowLongPtrA(nullptr, GWLP_USERDATA), 0);
  // An overlapped window gets its caption style bits.
  HWND overlapped = CreateTopLevel(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 10, 10);
  // WS_CAPTION is two bits, so the masked value is compared with the whole constant; a test for
  // nonzero would pass with WS_BORDER alone.
  EXPECT_EQ(GetWindowLongA(overlapped, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
}

TEST_F(WindowTest, WindowTextRoundTripsAndTruncates) {
  HWND hwnd = CreateTopLevel(WS_POPUP, 0, 0, 10, 10, "Cel Shading");
  char buffer[32];
  EXPECT_EQ(GetWindowTextA(hwnd, buffer, sizeof buffer), 11);
  EXPECT_STREQ(buffer, "Cel Shading");
  // The size counts the terminating zero, so 4 leaves room for three letters.
  EXPECT_EQ(GetWindowTextA(hwnd, buffer, 4), 3);
  EXPECT_STREQ(buffer, "Cel");
  ASSERT_TRUE(SetWindowTextA(hwnd, "Other"));
  EXPECT_EQ(GetWindowTextA(hwnd, buffer, sizeof buffer), 5);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), 5);
  // A size of 0 has no room even for the terminator, and the result is 0. A null window also gives
  // 0, but there the buffer has room and must end up empty.
  EXPECT_EQ(GetWindowTextA(hwnd, buffer, 0), 0);
  EXPECT_EQ(GetWindowTextA(nullptr, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(WindowTest, MoveWindowReportsMoveAndSize) {
  HWND hwnd = CreateTopLevel(WS_POPUP, 0, 0, 100, 100);
  Log().clear();
  // The first call changes the position alone and the second the size alone, so each brings a
  // single message.
  MoveWindow(hwnd, 10, 20, 100, 100, FALSE);
  MoveWindow(hwnd, 10, 20, 50, 60, FALSE);
  const std::vector<Received> expected = {{hwnd, WM_MOVE, 0, MAKELPARAM(10, 20)},
                                          {hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(50, 60)}};
  EXPECT_EQ(Log(), expected);
}

TEST_F(WindowTest, StockObjectsIconsAndCursorsExist) {
  for (int id : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH}) {
    EXPECT_NE(GetStockObject(id), nullptr) << id;
  }
  EXPECT_NE(GetStockObject(BLACK_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(1000), nullptr);
  EXPECT_NE(LoadIconA(nullptr, IDI_WINLOGO), nullptr);
  EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  // Standard icons are looked up by number, and a number that is not among them must fail rather
  // than give a default icon.
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(5)), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, "Named"), nullptr);  // the program has no icon resources
}

// A top-level window is a native window too: where the window system will not make one,
// CreateWindowExA fails before any message and leaves nothing behind. Children need none.
TEST_F(WindowTest, AWindowTheWindowSystemRefusesIsNeverMade) {
  win32test::WindowSystemDecorator& system = ResetDecorated();
  HWND parent = CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, "Parent");
  ASSERT_NE(parent, nullptr);
  // The second argument limits the failure to the window titled "Refused", which is why "Another"
  // can be created later.
  system.Fail("CreateWindow", "Refused");
  system.ClearCalls();
  Log().clear();
  EXPECT_EQ(CreateTopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, "Refused"), nullptr);
  EXPECT_TRUE(Log().empty());  // not even WM_NCCREATE
  EXPECT_EQ(system.Calls(), std::vector<std::string>{"CreateWindow(Refused)"});
  EXPECT_EQ(headless::TopLevelWindows(), std::vector<HWND>{parent});

  HWND child = CreateChild(parent, 1, 0, 0, 10, 10);
  EXPECT_NE(child, nullptr);
  HWND another = CreateTopLevel(WS_POPUP, 0, 0, 10, 10, "Another");
  EXPECT_NE(another, nullptr);
  // Destroying the parent takes the child with it, leaving no window of the class that would make
  // UnregisterClassA fail.
  DestroyWindow(parent);
  DestroyWindow(another);
  EXPECT_TRUE(UnregisterClassA("Recorder", nullptr));  // no record of the refused window is left
}

}  // namespace
