// The screen-mode dialog driven through the dialog manager with synthetic clicks and keys.
#include <gtest/gtest.h>

#include "framework/framework.h"
#include "framework/screen_mode_dialog.h"
#include "platform/win32/headless/headless.h"
#include "tests/framework/dialog_script.h"

namespace {

// Opens the screen-mode dialog modally over a Framework that each test prepares, and checks what
// the controls show and what the procedure writes back. The fixture installs the headless window
// system, then Run hands a list of steps to a DialogScript and blocks in the dialog until a step
// ends it. State passes both ways through the fixture's framework: the multisample tables, size
// and mode go in, the choices come out. A step normally makes its click last, and the next step
// checks the effect.
constexpr const char* kCaption = "Select Screen Mode";

// Level 1 would be the "None" button, so level 2 is kIdLevelNone + 1 and level 16 is kIdLevelNone
// + 15.
int LevelButton(int level) { return kIdLevelNone - 1 + level; }

class ScreenModeDialogTest : public ::testing::Test {
 protected:
  // The size matches one of the offered resolutions, so a test that sets nothing else opens with
  // the 640 button selected.
  void SetUp() override {
    win32::headless::Install();
    framework.width = 640;
    framework.height = 480;
  }

  // Runs the dialog as Framework::Create does; the script's steps act on the open dialog.
  INT_PTR Run(std::vector<DialogScript::Step> steps) {
    // The script has to exist before the next call, which is modal and returns only when the
    // dialog has ended.
    DialogScript script(kCaption, std::move(steps));
    // The framework's address travels as the init parameter, so the procedure works on the
    // fixture's object and the steps can read its fields while the dialog is open.
    INT_PTR result = DialogBoxParamA(framework.hInstance, MAKEINTRESOURCEA(kScreenModeDialogId), nullptr,
                                     ScreenModeDialogProc, reinterpret_cast<LPARAM>(&framework));
    // The expectations inside the steps run only with an open dialog. Without this check a dialog
    // that failed to open would let them pass unseen.
    EXPECT_TRUE(script.DialogSeen());
    // The script dies with this method, so the count is copied out for the test to compare with
    // the number of steps it supplied.
    stepsRun = script.StepsRun();
    return result;
  }

  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

  // Declared before framework because members are built in declaration order and framework is
  // constructed from it.
  ErrorLog log;
  Framework framework{log};
  size_t stepsRun = 0;
};

TEST_F(ScreenModeDialogTest, OpensWithTheRequestedResolutionNoneSelectedAndWorkingLevelsEnabled) {
  // The two tables differ on purpose: level 3 works only in fullscreen and 4, 8 and 16 only
  // windowed, so the enabled buttons show which table the dialog read.
  for (int level : {2, 4, 8, 16}) framework.windowedMultisample[level] = true;
  for (int level : {2, 3}) framework.fullscreenMultisample[level] = true;
  INT_PTR result = Run({
      [&](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, kIdResolution640));
        EXPECT_FALSE(Checked(dialog, kIdResolution800));
        EXPECT_FALSE(Checked(dialog, kIdResolution1024));
        EXPECT_FALSE(Checked(dialog, kIdFullscreen));
        EXPECT_TRUE(Checked(dialog, kIdLevelNone));
        EXPECT_TRUE(Enabled(dialog, kIdLevelNone));
        for (int level = 2; level <= 16; ++level) {
          EXPECT_EQ(Enabled(dialog, LevelButton(level)), framework.windowedMultisample[level]) << level;
          EXPECT_FALSE(Checked(dialog, LevelButton(level))) << level;
        }
        // With the focus on OK, the user can accept the defaults from the keyboard at once.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDOK));
        ClickControl(dialog, IDOK);
      },
  });
  // The result is the WPARAM of the OK command: IDOK is 1 and the click notification in the high
  // word is 0.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(stepsRun, 1u);
  EXPECT_EQ(framework.width, 640);
  EXPECT_EQ(framework.height, 480);
  EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_NONE);
}

// Heights such as 1 and 5 match no offered mode, yet the button for the width is still selected,
// and OK then replaces the height too: 800 x 480 becomes 800 x 600.
TEST_F(ScreenModeDialogTest, ResolutionIsSelectedByWidthAlone) {
  struct Case {
    int width;
    int height;
    int selected;  // 0: none
    int widthAfterOk;
    int heightAfterOk;
  };
  // OK takes the selected resolution whole; with none selected, whatever the request said stays,
  // also a size the dialog does not offer.
  const Case cases[] = {{640, 1, kIdResolution640, 640, 480},
                        {800, 480, kIdResolution800, 800, 600},
                        {1024, 5, kIdResolution1024, 1024, 768},
                        {1280, 1024, 0, 1280, 1024},
                        {0, 0, 0, 0, 0}};
  // All cases share one framework, so both fields are set again before each new dialog.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    framework.width = c.width;
    framework.height = c.height;
    Run({[&](HWND dialog) {
      for (int id : {kIdResolution640, kIdResolution800, kIdResolution1024}) {
        // A case whose selected is 0 expects all three buttons to be clear.
        EXPECT_EQ(Checked(dialog, id), id == c.selected) << id;
      }
      ClickControl(dialog, IDOK);
    }});
    EXPECT_EQ(framework.width, c.widthAfterOk);
    EXPECT_EQ(framework.height, c.heightAfterOk);
  }
}

TEST_F(ScreenModeDialogTest, OpensWithFullscreenTickedAndTheFullscreenTable) {
  framework.fullscreen = true;
  // Level 4 works only windowed and level 6 only in fullscreen, so the two checks below fail if
  // the dialog starts from the wrong table.
  framework.windowedMultisample[4] = true;
  framework.fullscreenMultisample[6] = true;
  Run({[&](HWND dialog) {
    EXPECT_TRUE(Checked(dialog, kIdFullscreen));
    EXPECT_FALSE(Enabled(dialog, LevelButton(4)));
    EXPECT_TRUE(Enabled(dialog, LevelButton(6)));
    ClickControl(dialog, IDOK);
  }});
  EXPECT_TRUE(framework.fullscreen);
}

TEST_F(ScreenModeDialogTest, ChosenResolutionIsTakenOnlyAtOk) {
  INT_PTR result = Run({
      [&](HWND dialog) { ClickControl(dialog, kIdResolution800); },
      [&](HWND dialog) {
        EXPECT_TRUE(Checked(dialog, kIdResolution800));
        EXPECT_FALSE(Checked(dialog, kIdResolution640));
        // The resolution lives only in the radio buttons until OK, whereas the level and the
        // fullscreen flag are written to the framework on each click.
        EXPECT_EQ(framework.width, 640);  // not before OK
        EXPECT_EQ(framework.height, 480);
        ClickControl(dialog, IDOK);
      },
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(stepsRun, 2u);
  EXPECT_EQ(framework.width, 800);
  EXPECT_EQ(framework.height, 600);
}

TEST_F(ScreenModeDialogTest, LevelThatDoesNotWorkInTheNewModeFallsBackToNone) {
  // The fullscreen table stays empty, so ticking the box leaves level 4 without support.
  framework.windowedMultisample[4] = true;
  Run({
      [&](HWND dialog) { ClickControl(dialog, LevelButton(4)); },
      [&](HWND dialog) {
        EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_4_SAMPLES);
        EXPECT_TRUE(Checked(dialog, LevelButton(4)));
        ClickControl(dialog, kIdFullscreen);
      },
      [&](HWND dialog) {
        EXPECT_TRUE(framework.fullscreen);
        EXPECT_TRUE(Checked(dialog, kIdFullscreen));
        // The stored type must fall back together with the button. Otherwise the device would be
        // asked for a level that the new mode does not offer.
        EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_NONE);
        EXPECT_TRUE(Checked(dialog, kIdLevelNone));
        EXPECT_FALSE(Checked(dialog, LevelButton(4)));
        EXPECT_FALSE(Enabled(dialog, LevelButton(4)));
        ClickControl(dialog, IDOK);
      },
  });
  EXPECT_EQ(stepsRun, 3u);
  EXPECT_TRUE(framework.fullscreen);
  EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_NONE);
}

TEST_F(ScreenModeDialogTest, LevelThatWorksInBothModesStaysSelected) {
  framework.windowedMultisample[4] = true;
  framework.fullscreenMultisample[4] = true;
  // Level 9 works only in fullscreen, so its enabled state shows which table is in use after each
  // switch.
  framework.fullscreenMultisample[9] = true;
  Run({
      [&](HWND dialog) { ClickControl(dialog, LevelButton(4)); },
      [&](HWND dialog) { ClickControl(dialog, kIdFullscreen); },
      [&](HWND dialog) {
        EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_4_SAMPLES);
        EXPECT_TRUE(Checked(dialog, LevelButton(4)));
        EXPECT_TRUE(Enabled(dialog, LevelButton(9)));  // the fullscreen table now
        ClickControl(dialog, kIdFullscreen);           // and back to windowed
      },
      [&](HWND dialog) {
        EXPECT_FALSE(framework.fullscreen);
        EXPECT_FALSE(Enabled(dialog, LevelButton(9)));
        EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_4_SAMPLES);
        ClickControl(dialog, IDOK);
      },
  });
  EXPECT_EQ(stepsRun, 4u);
  EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_4_SAMPLES);
}

TEST_F(ScreenModeDialogTest, FullscreenWithNoneSelectedKeepsNone) {
  // Only the windowed table is filled, so after the switch each level from 2 to 16 must turn grey
  // while "None" stays selected.
  for (int level = 2; level <= 16; ++level) framework.windowedMultisample[level] = true;
  Run({
      [&](HWND dialog) { ClickControl(dialog, kIdFullscreen); },
      [&](HWND dialog) {
        EXPECT_TRUE(framework.fullscreen);
        EXPECT_TRUE(Checked(dialog, kIdLevelNone));
        EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_NONE);
        for (int level = 2; level <= 16; ++level) EXPECT_FALSE(Enabled(dialog, LevelButton(level))) << level;
        ClickControl(dialog, IDOK);
      },
  });
  EXPECT_EQ(stepsRun, 2u);
}

TEST_F(ScreenModeDialogTest, EachLevelButtonNamesItsLevelAndNoneClears) {
  for (int level = 2; level <= 16; ++level) framework.windowedMultisample[level] = true;
  std::vector<DialogScript::Step> steps;
  for (int level = 2; level <= 16; ++level) {
    // The level is captured by value because the steps run after the loop has ended, when a
    // reference to its counter would dangle.
    steps.push_back([&, level](HWND dialog) {
      if (level > 2) {
        // Each step checks the click of the step before it: the one for level 5 expects 4 samples.
        // The first has no predecessor to check.
        EXPECT_EQ(framework.multisampleType, static_cast<D3DMULTISAMPLE_TYPE>(level - 1));
      }
      ClickControl(dialog, LevelButton(level));
    });
  }
  steps.push_back([&](HWND dialog) {
    EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_16_SAMPLES);
    ClickControl(dialog, kIdLevelNone);
  });
  steps.push_back([&](HWND dialog) {
    EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_NONE);
    ClickControl(dialog, IDOK);
  });
  Run(std::move(steps));
  // Fifteen levels, one step for "None" and one for OK.
  EXPECT_EQ(stepsRun, 17u);
}

TEST_F(ScreenModeDialogTest, DisabledLevelCannotBeChosen) {
  // Level 2 is enabled and level 3 is not, so the click below lands on a grey button and must
  // leave "None" in force.
  framework.windowedMultisample[2] = true;
  Run({
      [&](HWND dialog) { ClickControl(dialog, LevelButton(3)); },
      [&](HWND dialog) {
        EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_NONE);
        EXPECT_TRUE(Checked(dialog, kIdLevelNone));
        ClickControl(dialog, IDOK);
      },
  });
  EXPECT_EQ(stepsRun, 2u);
}

// Escape and the close box both reach a dialog as a cancel command, which this one ignores; OK is
// its way out.
TEST_F(ScreenModeDialogTest, EscapeAndTheCloseBoxChangeNothingAndTheDialogStays) {
  framework.windowedMultisample[2] = true;
  Run({
      [&](HWND dialog) { ClickControl(dialog, kIdResolution1024); },
      [&](HWND dialog) { ClickControl(dialog, LevelButton(2)); },
      [&](HWND) { PressKey(VK_ESCAPE); },
      [&](HWND dialog) {
        EXPECT_TRUE(IsWindowVisible(dialog));
        win32::headless::RequestClose(dialog);
      },
      [&](HWND dialog) {
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_TRUE(Checked(dialog, kIdResolution1024));
        // The level was stored when clicked, while the width still waits for OK. The cancel
        // attempts neither undo the first nor apply the second.
        EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_2_SAMPLES);
        EXPECT_EQ(framework.width, 640);
        EXPECT_FALSE(framework.fullscreen);
        ClickControl(dialog, IDOK);
      },
  });
  EXPECT_EQ(stepsRun, 5u);
  EXPECT_EQ(framework.width, 1024);
  EXPECT_EQ(framework.height, 768);
}

TEST_F(ScreenModeDialogTest, EnterPressesOk) {
  // No step clicks OK here: Enter alone has to trigger the default button, even after a click on
  // another control.
  INT_PTR result = Run({
      [&](HWND dialog) { ClickControl(dialog, kIdResolution800); },
      [&](HWND) { PressKey(VK_RETURN); },
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(framework.width, 800);
  EXPECT_EQ(framework.height, 600);
}

// Not produced by these controls; it must change nothing and keep the dialog open.
TEST_F(ScreenModeDialogTest, CommandWithAnotherNotificationChangesNothing) {
  // Level 5 is enabled, so only the notification code can be what stops the choice.
  framework.windowedMultisample[5] = true;
  Run({[&](HWND dialog) {
    // The low word names the control and the high word carries the notification, where a click is
    // 0. TRUE means that the command counts as handled although nothing changes.
    EXPECT_EQ(ScreenModeDialogProc(dialog, WM_COMMAND, MAKEWPARAM(LevelButton(5), 5), 0), TRUE);
    EXPECT_EQ(ScreenModeDialogProc(dialog, WM_COMMAND, MAKEWPARAM(kIdFullscreen, 1), 0), TRUE);
    EXPECT_EQ(framework.multisampleType, D3DMULTISAMPLE_NONE);
    EXPECT_FALSE(framework.fullscreen);
    EXPECT_TRUE(IsWindowVisible(dialog));
    // A message that the procedure does not handle returns FALSE, which leaves it to the dialog
    // manager.
    EXPECT_EQ(ScreenModeDialogProc(dialog, WM_TIMER, 0, 0), FALSE);
    ClickControl(dialog, IDOK);
  }});
  EXPECT_EQ(stepsRun, 1u);
}

// OK ends the dialog whatever the notification code, with the whole word as its result.
TEST_F(ScreenModeDialogTest, OkCommandEndsWithItsWholeWordParameter) {
  // The command is posted, so it arrives through the dialog's own message loop. With IDOK as 1 and
  // 7 in the high word, the result is 0x70001.
  INT_PTR result = Run({[&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, 7), 0); }});
  EXPECT_EQ(result, static_cast<INT_PTR>(MAKEWPARAM(IDOK, 7)));
}

}  // namespace
