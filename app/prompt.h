#pragma once
// The prompt, the one kind of message box of the main window.

#include <QString>

class QWidget;

namespace velkaro::app {

inline const QString kPromptTitle = QStringLiteral("提示");

// A modal box over `owner`: title 提示, `text`, one OK button, no icon. Returns once it is closed.
void show_prompt(QWidget* owner, const QString& text);

}  // namespace velkaro::app
