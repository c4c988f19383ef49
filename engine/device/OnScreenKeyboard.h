#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace th {

// The kinds of on-screen keyboard a platform offers.
enum class KeyboardType : std::uint8_t {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    NamePhonePad,
    EmailAddress,
    Social,
    Search,
};

struct KeyboardRequest {
    std::string text; // what the field holds when the keyboard opens
    KeyboardType type = KeyboardType::Default;
    bool autocorrection = true;
    bool multiline = false;
    bool secure = false; // a password: the text is never logged
    bool alert = false;
    std::string placeholder;
    int characterLimit = 0; // in characters (UTF-8 code points); 0: none
};

// The platform's on-screen keyboard. It serves one request at a time: opening
// a new one takes the focus from the one still showing. Callers keep the id
// Open gave them and poll its status each frame; the side that shows the
// keyboard (the window's text input, or the scripted stand-in when headless)
// feeds the typed text and the user's answer through the provider operations.
class OnScreenKeyboard {
public:
    enum class Status : std::uint8_t { Visible, Done, Canceled, LostFocus };
    using Id = std::uint64_t;

    virtual ~OnScreenKeyboard() = default;

    // Shows the keyboard for `request`; 0 when this platform cannot show one.
    Id Open(KeyboardRequest request);
    // The state of request `id`. A request replaced while it was showing
    // reads as LostFocus; ids never handed out read as Canceled.
    Status GetStatus(Id id);
    bool IsActive(Id id) { return GetStatus(id) == Status::Visible; }
    // The text of request `id` (empty once it is no longer known).
    std::string GetText(Id id);
    // The caller withdraws its request: it reads as Canceled.
    void Close(Id id);

    // Provider side: the request being shown.
    bool visible() const { return current_ != 0 && status_ == Status::Visible; }
    const KeyboardRequest& request() const { return request_; }
    const std::string& text() const { return text_; }
    // Replaces the typed text, cut to the character limit.
    void SetText(std::string_view text);
    void Submit() { Finish(Status::Done); }
    void Cancel() { Finish(Status::Canceled); }
    void LoseFocus() { Finish(Status::LostFocus); }

    // The keyboard installed by the window; the scripted stand-in otherwise.
    static OnScreenKeyboard& Platform();
    static void SetPlatform(OnScreenKeyboard* keyboard);

protected:
    // Shows or hides the platform's widget. False: no keyboard can be shown.
    virtual bool Show(const KeyboardRequest&) { return true; }
    virtual void Hide() {}
    // Called before every status read, so a provider can advance on its own.
    virtual void Poll() {}

private:
    void Finish(Status status);

    Id nextId_ = 0;
    Id current_ = 0;
    Status status_ = Status::Canceled;
    KeyboardRequest request_;
    std::string text_;
    // The request replaced by the current one, so its caller still learns
    // how it ended even when the next one opened in the same frame.
    Id previous_ = 0;
    Status previousStatus_ = Status::Canceled;
    std::string previousText_;
};

// Headless stand-in: answers each request from a queue of scripted answers,
// a given number of frames after it opened. With nothing queued the keyboard
// stays up until Submit, Cancel or LoseFocus is called.
class ScriptedKeyboard final : public OnScreenKeyboard {
public:
    struct Answer {
        std::string text;
        Status outcome = Status::Done;
        int frames = 1; // frames after opening at which the user answers
    };
    void Queue(Answer answer);
    void ClearQueue();
    int openCount() const { return openCount_; }

protected:
    bool Show(const KeyboardRequest& request) override;
    void Poll() override;

private:
    static constexpr int kMaxQueued = 16;
    Answer queue_[kMaxQueued];
    int queued_ = 0;
    bool pending_ = false;
    Answer answer_;
    std::uint64_t answerFrame_ = 0;
    int openCount_ = 0;
};

} // namespace th
