/*
 * Drives a scripted keyboard through opening, typing, submitting and closing, and checks the
 * status and text read back by request id. SetText and Submit take no id: they act on the open
 * request, while GetStatus and GetText also answer for finished ones. Queued answers arrive with
 * the frames that Time counts, without a step call on the keyboard.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/device/OnScreenKeyboard.h"

namespace th {
namespace {

using Status = OnScreenKeyboard::Status;

TEST(OnScreenKeyboard, OneRequestAtATime) {
    ScriptedKeyboard k;
    KeyboardRequest r;
    r.text = "start";
    const auto first = k.Open(r);
    ASSERT_NE(first, 0u);
    EXPECT_TRUE(k.IsActive(first));
    EXPECT_EQ(k.GetText(first), "start");

    // Opening a second request ends the first as LostFocus, not Canceled, and its text stays
    // readable.
    const auto second = k.Open({});
    EXPECT_EQ(k.GetStatus(first), Status::LostFocus);
    EXPECT_EQ(k.GetText(first), "start");
    EXPECT_TRUE(k.IsActive(second));
    k.Close(second);
    EXPECT_EQ(k.GetStatus(second), Status::Canceled);
    // Once finished, typing and answers change nothing.
    k.SetText("late");
    k.Submit();
    EXPECT_EQ(k.GetStatus(second), Status::Canceled);
    EXPECT_EQ(k.GetText(second), "");
    // An id that no Open here returned reads as Canceled.
    EXPECT_EQ(k.GetStatus(12345), Status::Canceled);
    EXPECT_EQ(k.GetStatus(0), Status::Canceled);
}

TEST(OnScreenKeyboard, TextFollowsTheRequest) {
    struct Case {
        const char* what;
        int limit;
        bool multiline;
        const char* typed;
        const char* kept;
    };
    // A limit of 0 means none. In the second row the accented letter takes two bytes, so a limit
    // of 4 keeps four characters in five bytes.
    const Case cases[] = {
        {"no limit", 0, false, "Timberholm", "Timberholm"},
        {"limit in characters, not bytes", 4, false, "h\xC3\xA9llo", "h\xC3\xA9ll"},
        {"a limit past the end", 20, false, "abc", "abc"},
        {"one line drops line breaks", 0, false, "two\nlines", "twolines"},
        {"multiline keeps them", 0, true, "two\nlines", "two\nlines"},
    };
    for (const Case& c : cases) {
        ScriptedKeyboard k;
        KeyboardRequest r;
        r.characterLimit = c.limit;
        r.multiline = c.multiline;
        const auto id = k.Open(r);
        k.SetText(c.typed);
        k.Submit();
        EXPECT_EQ(k.GetStatus(id), Status::Done) << c.what;
        EXPECT_EQ(k.GetText(id), c.kept) << c.what;
    }
}

TEST(OnScreenKeyboard, ScriptedAnswersComeTheirFramesLater) {
    Time::Reset();
    ScriptedKeyboard k;
    // Due after 2 frames: still active after the first BeginFrame and EndFrame pair, Done after
    // the second.
    k.Queue({"Ada", Status::Done, 2});
    const auto id = k.Open({});
    EXPECT_TRUE(k.IsActive(id));
    Time::BeginFrame(1 / 60.f);
    Time::EndFrame();
    EXPECT_TRUE(k.IsActive(id));
    Time::BeginFrame(1 / 60.f);
    Time::EndFrame();
    EXPECT_EQ(k.GetStatus(id), Status::Done);
    EXPECT_EQ(k.GetText(id), "Ada");
    // Nothing queued: it waits for the user.
    const auto next = k.Open({});
    for (int i = 0; i < 5; ++i) {
        Time::BeginFrame(1 / 60.f);
        Time::EndFrame();
    }
    EXPECT_TRUE(k.IsActive(next));
    EXPECT_EQ(k.openCount(), 2);
}

} // namespace
} // namespace th
