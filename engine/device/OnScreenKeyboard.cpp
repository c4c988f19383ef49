#include "engine/device/OnScreenKeyboard.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace th {
namespace {
OnScreenKeyboard* g_platform = nullptr;

// Byte length of the first `limit` UTF-8 code points of `text`.
std::size_t Utf8Prefix(std::string_view text, int limit) {
    std::size_t i = 0;
    for (int n = 0; i < text.size() && n < limit; ++n) {
        ++i;
        // Continuation bytes (10xxxxxx) belong to the code point before them: for "éa" and a limit
        // of 1, i steps to 1, then past the second byte of "é" to 2.
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}
} // namespace

OnScreenKeyboard& OnScreenKeyboard::Platform() {
    static ScriptedKeyboard standIn;
    return g_platform ? *g_platform : standIn;
}

void OnScreenKeyboard::SetPlatform(OnScreenKeyboard* keyboard) {
    g_platform = keyboard;
}

OnScreenKeyboard::Id OnScreenKeyboard::Open(KeyboardRequest request) {
    if (current_ != 0) {
        if (status_ == Status::Visible) {
            status_ = Status::LostFocus;
            Hide();
        }
        previous_ = current_;
        previousStatus_ = status_;
        previousText_ = std::move(text_);
    }
    request_ = std::move(request);
    // The new id is assigned only after Show succeeds, so a failed opening uses up no id.
    if (!Show(request_)) {
        current_ = 0;
        status_ = Status::Canceled;
        text_.clear();
        return 0;
    }
    current_ = ++nextId_;
    status_ = Status::Visible;
    text_.clear();
    // Comes after the status turns Visible, since SetText ignores a request that is not showing.
    // The opening text thus gets the same limit and newline rules as typed text.
    SetText(request_.text);
    return current_;
}

OnScreenKeyboard::Status OnScreenKeyboard::GetStatus(Id id) {
    Poll();
    if (id != 0 && id == current_) return status_;
    if (id != 0 && id == previous_) return previousStatus_;
    // Older than the one kept replaced request, so its own outcome is no longer stored.
    if (id != 0 && id < current_) return Status::LostFocus;
    return Status::Canceled;
}

std::string OnScreenKeyboard::GetText(Id id) {
    Poll();
    if (id != 0 && id == current_) return text_;
    if (id != 0 && id == previous_) return previousText_;
    return {};
}

void OnScreenKeyboard::Close(Id id) {
    if (id != 0 && id == current_ && status_ == Status::Visible) Finish(Status::Canceled);
}

void OnScreenKeyboard::SetText(std::string_view text) {
    if (current_ == 0 || status_ != Status::Visible) return;
    if (request_.characterLimit > 0) text = text.substr(0, Utf8Prefix(text, request_.characterLimit));
    if (!request_.multiline) {
        std::string single(text);
        std::erase(single, '\n');
        text_ = std::move(single);
        return;
    }
    text_.assign(text);
}

void OnScreenKeyboard::Finish(Status status) {
    // The first outcome wins: a Cancel after a Submit changes nothing, and Hide runs once.
    if (current_ == 0 || status_ != Status::Visible) return;
    status_ = status;
    Hide();
}

// ------------------------------------------------------------ stand-in

void ScriptedKeyboard::Queue(Answer answer) {
    if (queued_ == kMaxQueued) {
        Log::Warning("ScriptedKeyboard: answer queue full, answer dropped");
        return;
    }
    queue_[queued_++] = std::move(answer);
}

void ScriptedKeyboard::ClearQueue() {
    queued_ = 0;
    pending_ = false;
}

bool ScriptedKeyboard::Show(const KeyboardRequest&) {
    ++openCount_;
    pending_ = false;
    if (queued_ > 0) {
        answer_ = std::move(queue_[0]);
        for (int i = 1; i < queued_; ++i)
            queue_[i - 1] = std::move(queue_[i]);
        --queued_;
        pending_ = true;
        // Opened at frame 100, an answer with frames 1 is due at frame 101; negative delays count
        // as 0.
        answerFrame_ = Time::frameCount() + static_cast<std::uint64_t>(answer_.frames < 0 ? 0 : answer_.frames);
    }
    return true;
}

void ScriptedKeyboard::Poll() {
    if (!pending_ || !visible() || Time::frameCount() < answerFrame_) return;
    pending_ = false;
    // The text goes in before the outcome, because SetText does nothing once Finish has ended the
    // request.
    SetText(answer_.text);
    switch (answer_.outcome) {
    case Status::Done:
        Submit();
        break;
    case Status::Canceled:
        Cancel();
        break;
    case Status::LostFocus:
        LoseFocus();
        break;
    case Status::Visible:
        break; // the user typed and keeps the keyboard up
    }
}

} // namespace th
