// SPDX-License-Identifier: MIT
// What a test reads off the main window: which light it shows, the captions of the list.
#pragma once

#include <QObject>
#include <QStringList>

#include <ostream>

class TForm1;

enum class Light { None, Red, Green, Blue };

std::ostream& operator<<(std::ostream& os, Light light);

// Lets GoogleTest show a QString as text.
void PrintTo(const QString& text, std::ostream* os);

// The light bitmap the window shows, told apart by the lamp's centre pixel.
Light ShownLight(const TForm1& form);

// The captions of the device buttons, in list order.
QStringList DeviceCaptions();

// How a test answers the window's question box: a click on one of its buttons, or a key.
enum class Answer { Yes, No, Escape, Enter };

// Answers every question box the window shows while it lives, as a user would, the way it was
// told; keeps what each box asked.
class QuestionAnswerer : public QObject {
public:
    explicit QuestionAnswerer(Answer answer);
    ~QuestionAnswerer() override;
    QuestionAnswerer(const QuestionAnswerer&) = delete;
    QuestionAnswerer& operator=(const QuestionAnswerer&) = delete;

    struct Question {
        QString Caption;
        QString Text;
        bool NoIsDefault; // No is the default button, and Escape
    };
    std::vector<Question> Asked;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Answer answer_;
};
