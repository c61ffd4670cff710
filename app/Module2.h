#pragma once

#include <QString>

class Prompts;
class QWidget;

// Shows the folder browser, modal to owner and opened at the user's home
// folder, and gives the chosen folder's path in the host's form (no trailing
// separator, except a root's), or the empty text when nothing was chosen.
// Errors of the browser reach the caller.
QString SelectFolder(QWidget* owner, const QString& title, Prompts& prompts);
