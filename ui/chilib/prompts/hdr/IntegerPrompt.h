// A modal prompt for an integer in a range: OK with a value outside it is
// refused with the range message and the prompt stays open.
#pragma once
#include <memory>

class QORMessage;
class RealisedDialog;
struct DialogTemplate;

class IntegerPrompt {
public:
    IntegerPrompt(const QORMessage& title, const QORMessage& prompt);
    ~IntegerPrompt();
    IntegerPrompt(const IntegerPrompt&) = delete;
    IntegerPrompt& operator=(const IntegerPrompt&) = delete;

    // The value entered on OK, else the value given.
    int ask(int value, int minimum, int maximum);

    RealisedDialog& dialog() const { return *dialog_; }
    static const DialogTemplate& dialog_template();
    static constexpr int kPrompt = 1041, kEdit = 1042;

private:
    // The OK button's check: the field holds an integer in range.
    void check_and_close();
    std::unique_ptr<RealisedDialog> dialog_;
    int minimum_ = 0, maximum_ = 10, value_ = 0;
};
