// Format negotiation: results, the exact platform calls in order, and the one log line per outcome.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framework.h"
#include "tests/framework/fake_direct3d.h"
#include "tests/framework/log_capture.h"

namespace {

using Calls = std::vector<std::string>;

// The refresh rate is fixed at 60, since these tests vary only size and format.
D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format) { return {width, height, 60, format}; }

// GoogleTest builds a new fixture for each test, so the call list starts empty and `result` starts
// as D3DFMT_UNKNOWN, which shows whether a failed choice wrote to it.
class FormatNegotiationTest : public LogCaptureTest {
 protected:
  Framework framework{log};
  FakeDirect3D direct3d;
  D3DFORMAT result = D3DFMT_UNKNOWN;
};

// ---- Display format -----------------------------------------------------------------------------

TEST_F(FormatNegotiationTest, DisplayChosenFormatAtAnyResolutionWinsOverEarlierFallbacks) {
  // The wanted format comes last and at another resolution, behind two formats that serve as
  // fallbacks. Taking the first usable mode would give X8R8G8B8 here.
  direct3d.modes = {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_R5G6B5),
                    Mode(1600, 1200, D3DFMT_A8R8G8B8)};
  ASSERT_TRUE(framework.ChooseDisplayFormat(D3DFMT_A8R8G8B8, &result, &direct3d));
  EXPECT_EQ(result, D3DFMT_A8R8G8B8);
  // The count is asked once and each mode is read once, so fallbacks are found in the same walk as
  // the chosen format.
  EXPECT_EQ(direct3d.calls,
            (Calls{"GetAdapterModeCount(0)", "EnumAdapterModes(0,0)", "EnumAdapterModes(0,1)", "EnumAdapterModes(0,2)"}));
  EXPECT_EQ(LogText(), "<-> Chosen front buffer format is available in fullscreen mode\r\n");
}

TEST_F(FormatNegotiationTest, DisplayFallbacksGoByPreferenceNotByModeOrder) {
  struct Case {
    std::vector<D3DDISPLAYMODE> modes;
    D3DFORMAT expected;
    const char* line;
  };
  // In both cases the less preferred format is listed first: R5G6B5 loses to X8R8G8B8, and
  // X1R5G5B5 loses to R5G6B5.
  const Case cases[] = {
      {{Mode(640, 480, D3DFMT_R5G6B5), Mode(640, 480, D3DFMT_X8R8G8B8)},
       D3DFMT_X8R8G8B8,
       "<#> D3DFMT_X8R8G8B8 will be used instead of chosen front buffer format in fullscreen mode\r\n"},
      {{Mode(640, 480, D3DFMT_X1R5G5B5), Mode(1024, 768, D3DFMT_R5G6B5)},
       D3DFMT_R5G6B5,
       "<#> D3DFMT_R5G6B5 will be used instead of chosen front buffer format in fullscreen mode\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Each case expects exactly one line, so the log of the case before must be gone.
    std::filesystem::remove("Error Log.txt");
    direct3d.modes = c.modes;
    ASSERT_TRUE(framework.ChooseDisplayFormat(D3DFMT_A8R8G8B8, &result, &direct3d));
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(LogText(), c.line);
  }
}

TEST_F(FormatNegotiationTest, DisplayWithoutModesFailsAndLeavesTheResult) {
  // A depth format can never be a display choice, so finding it afterwards proves that the result
  // was not written.
  result = D3DFMT_D16;
  EXPECT_FALSE(framework.ChooseDisplayFormat(D3DFMT_X8R8G8B8, &result, &direct3d));
  EXPECT_EQ(result, D3DFMT_D16);
  EXPECT_EQ(direct3d.calls, (Calls{"GetAdapterModeCount(0)"}));
  EXPECT_EQ(LogText(), "<!> No suitable front buffer formats supported in fullscreen mode\r\n");
}

TEST_F(FormatNegotiationTest, DisplayModeThatCannotBeReadMatchesNothing) {
  direct3d.modes = {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)};
  // Both modes have the wanted format but only mode 1 can be read, so success must come from mode
  // 1.
  direct3d.modeReadable = [](UINT index) { return index == 1; };
  // A failed read does not end the walk: mode 1 is still looked at.
  ASSERT_TRUE(framework.ChooseDisplayFormat(D3DFMT_X8R8G8B8, &result, &direct3d));
  EXPECT_EQ(result, D3DFMT_X8R8G8B8);

  std::filesystem::remove("Error Log.txt");
  direct3d.modes = {Mode(640, 480, D3DFMT_R5G6B5)};
  // The only mode has the wanted format but cannot be read, so nothing may be matched from its
  // data.
  direct3d.modeReadable = [](UINT) { return false; };
  result = D3DFMT_UNKNOWN;
  EXPECT_FALSE(framework.ChooseDisplayFormat(D3DFMT_R5G6B5, &result, &direct3d));
  EXPECT_EQ(result, D3DFMT_UNKNOWN);
  EXPECT_EQ(LogText(), "<!> No suitable front buffer formats supported in fullscreen mode\r\n");
}

// ---- Back-buffer format -------------------------------------------------------------------------

TEST_F(FormatNegotiationTest, BackBufferAcceptedAtOnceIsOneCall) {
  ASSERT_TRUE(framework.ChooseBackBufferFormat(D3DFMT_A8R8G8B8, &result, D3DFMT_X8R8G8B8, &direct3d, true));
  EXPECT_EQ(result, D3DFMT_A8R8G8B8);
  // The numbers are adapter 0, device type 1, display format 22 (X8R8G8B8), back buffer 21
  // (A8R8G8B8) and windowed 1.
  EXPECT_EQ(direct3d.calls, (Calls{"CheckDeviceType(0,1,22,21,1)"}));
  EXPECT_EQ(LogText(), "<-> Chosen back buffer format is available in windowed mode\r\n");
}

TEST_F(FormatNegotiationTest, BackBufferRefusedChosenFormatIsAskedAgainAsFirstFallback) {
  direct3d.deviceTypeOk = [](D3DFORMAT, D3DFORMAT backBuffer, BOOL) { return backBuffer == D3DFMT_X8R8G8B8; };
  ASSERT_TRUE(framework.ChooseBackBufferFormat(D3DFMT_A8R8G8B8, &result, D3DFMT_R5G6B5, &direct3d, false));
  EXPECT_EQ(result, D3DFMT_X8R8G8B8);
  // The fallback list begins with 21 whatever was chosen. A refused 21 is therefore asked twice
  // before 22 is accepted; the display format stays 23 throughout.
  EXPECT_EQ(direct3d.calls, (Calls{"CheckDeviceType(0,1,23,21,0)", "CheckDeviceType(0,1,23,21,0)",
                                   "CheckDeviceType(0,1,23,22,0)"}));
  EXPECT_EQ(LogText(), "<#> D3DFMT_X8R8G8B8 will be used instead of chosen back buffer format in fullscreen mode\r\n");
}

TEST_F(FormatNegotiationTest, BackBufferAllRefusedFailsAfterTheWholeList) {
  direct3d.deviceTypeOk = [](D3DFORMAT, D3DFORMAT, BOOL) { return false; };
  result = D3DFMT_A1R5G5B5;
  EXPECT_FALSE(framework.ChooseBackBufferFormat(D3DFMT_X1R5G5B5, &result, D3DFMT_X8R8G8B8, &direct3d, true));
  EXPECT_EQ(result, D3DFMT_A1R5G5B5);
  // The chosen 24 is followed by the full fallback list 21, 22, 23. As 24 is not in that list,
  // nothing repeats here.
  EXPECT_EQ(direct3d.calls, (Calls{"CheckDeviceType(0,1,22,24,1)", "CheckDeviceType(0,1,22,21,1)",
                                   "CheckDeviceType(0,1,22,22,1)", "CheckDeviceType(0,1,22,23,1)"}));
  EXPECT_EQ(LogText(), "<!> No suitable back buffer formats supported in windowed mode\r\n");
}

TEST_F(FormatNegotiationTest, BackBufferLastFallback) {
  direct3d.deviceTypeOk = [](D3DFORMAT, D3DFORMAT backBuffer, BOOL) { return backBuffer == D3DFMT_R5G6B5; };
  ASSERT_TRUE(framework.ChooseBackBufferFormat(D3DFMT_A8R8G8B8, &result, D3DFMT_R5G6B5, &direct3d, true));
  EXPECT_EQ(result, D3DFMT_R5G6B5);
  // Four calls: the chosen 21, then the fallbacks 21, 22 and 23, the last of which is accepted.
  EXPECT_EQ(direct3d.calls.size(), 4u);
  EXPECT_EQ(LogText(), "<#> D3DFMT_R5G6B5 will be used instead of chosen back buffer format in windowed mode\r\n");
}

// ---- Depth format -------------------------------------------------------------------------------

std::string FormatCall(int display, int depth) {
  // The fixed 2 and 1 in the middle are the usage and the resource type that each depth query must
  // pass.
  return "CheckDeviceFormat(0,1," + std::to_string(display) + ",2,1," + std::to_string(depth) + ")";
}
// The order is display, back buffer, depth; mixing up the first two would go unnoticed in tests
// where both formats are equal.
std::string MatchCall(int display, int backBuffer, int depth) {
  return "CheckDepthStencilMatch(0,1," + std::to_string(display) + "," + std::to_string(backBuffer) + "," +
         std::to_string(depth) + ")";
}

TEST_F(FormatNegotiationTest, DepthAcceptedAsksBothQuestionsOnce) {
  ASSERT_TRUE(framework.ChooseDepthFormat(D3DFMT_D24S8, &result, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, &direct3d, false));
  EXPECT_EQ(result, D3DFMT_D24S8);
  EXPECT_EQ(direct3d.calls, (Calls{FormatCall(22, 75), MatchCall(22, 21, 75)}));
  EXPECT_EQ(LogText(), "<-> Chosen depth format is available in fullscreen mode\r\n");
}

TEST_F(FormatNegotiationTest, DepthSupportedButNotMatchingEndsWithoutFallbacks) {
  // The chosen depth passes the format check and fails the match. That ends the choice after two
  // calls, and D16 is never tried.
  direct3d.depthMatchOk = [](D3DFORMAT, D3DFORMAT) { return false; };
  result = D3DFMT_D32;
  EXPECT_FALSE(framework.ChooseDepthFormat(D3DFMT_D24S8, &result, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, &direct3d, true));
  EXPECT_EQ(result, D3DFMT_D32);
  EXPECT_EQ(direct3d.calls, (Calls{FormatCall(22, 75), MatchCall(22, 21, 75)}));
  EXPECT_EQ(LogText(), "<!> No suitable depth formats supported in windowed mode\r\n");
}

TEST_F(FormatNegotiationTest, DepthFallbackThatIsSupportedButDoesNotMatchStopsTheWalk) {
  // D32 is refused by the format check, which allows fallbacks. D24S8 (75) is then supported but
  // does not match, and this ends the walk before D16 (80), although D16 would pass both checks.
  direct3d.depthFormatOk = [](D3DFORMAT depth) { return depth != D3DFMT_D32; };
  direct3d.depthMatchOk = [](D3DFORMAT, D3DFORMAT depth) { return depth == D3DFMT_D16; };
  EXPECT_FALSE(framework.ChooseDepthFormat(D3DFMT_D32, &result, D3DFMT_R5G6B5, D3DFMT_R5G6B5, &direct3d, false));
  EXPECT_EQ(result, D3DFMT_UNKNOWN);
  // Both questions are asked for each format, even when the first was already answered with no, as
  // for 71 here.
  EXPECT_EQ(direct3d.calls,
            (Calls{FormatCall(23, 71), MatchCall(23, 23, 71), FormatCall(23, 75), MatchCall(23, 23, 75)}));
  EXPECT_EQ(LogText(), "<!> No suitable depth formats supported in fullscreen mode\r\n");
}

TEST_F(FormatNegotiationTest, DepthLastFallbackIsLoggedAsAnError) {
  direct3d.depthFormatOk = [](D3DFORMAT depth) { return depth == D3DFMT_D16; };
  ASSERT_TRUE(framework.ChooseDepthFormat(D3DFMT_D24S8, &result, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, &direct3d, true));
  EXPECT_EQ(result, D3DFMT_D16);
  // D24S8 (75) is asked as the chosen format and again as the first fallback, then D16 (80) is
  // taken: three formats with two calls each.
  EXPECT_EQ(direct3d.calls, (Calls{FormatCall(22, 75), MatchCall(22, 22, 75), FormatCall(22, 75),
                                   MatchCall(22, 22, 75), FormatCall(22, 80), MatchCall(22, 22, 80)}));
  // The call succeeds, yet its line carries the "<!>" mark that the other tests see on failures,
  // not the "<#>" of ordinary fallbacks.
  EXPECT_EQ(LogText(), "<!> D3DFMT_D16 will be used instead of chosen depth format in windowed mode\r\n");
}

TEST_F(FormatNegotiationTest, DepthNothingSupportedTriesTheWholeList) {
  direct3d.depthFormatOk = [](D3DFORMAT) { return false; };
  EXPECT_FALSE(framework.ChooseDepthFormat(D3DFMT_D24S8, &result, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, &direct3d, false));
  // Two questions each for D24S8 as chosen, D24S8 as fallback and D16.
  EXPECT_EQ(direct3d.calls.size(), 6u);
  EXPECT_EQ(LogText(), "<!> No suitable depth formats supported in fullscreen mode\r\n");
}

// A fallback that passes the format check and fails the match must not be taken.
TEST_F(FormatNegotiationTest, DepthFallbackNeedsBothAnswers) {
  direct3d.depthFormatOk = [](D3DFORMAT depth) { return depth == D3DFMT_D24S8; };
  direct3d.depthMatchOk = [](D3DFORMAT, D3DFORMAT) { return false; };
  EXPECT_FALSE(framework.ChooseDepthFormat(D3DFMT_D16, &result, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, &direct3d, true));
  EXPECT_EQ(result, D3DFMT_UNKNOWN);
  // Two calls for the chosen D16 and two for D24S8. D24S8 is supported but does not match, so the
  // walk stops without asking about D16 again.
  EXPECT_EQ(direct3d.calls.size(), 4u);
}

}  // namespace
