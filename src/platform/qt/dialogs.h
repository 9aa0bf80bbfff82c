// File dialogs, the error message box and waiting, for the Qt services.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/services.h"

namespace kelmodex::qtui {

enum class FileDialogKind { Open, Save };

// pattern is a folder followed by a file pattern ("/home/u/data/*.txt"): the
// dialog opens in that folder showing matching files.
graphics::FileChoice chooseFile(FileDialogKind kind, const std::string& pattern,
                                const std::string& title, QWidget* parent);
// The open dialog in which several files may be chosen; none when cancelled.
std::vector<graphics::FileChoice> chooseFiles(const std::string& pattern, const std::string& title,
                                              QWidget* parent);
// Splits a pattern into its folder (empty: the working folder) and file pattern.
void splitPattern(const std::string& pattern, std::string& folder, std::string& filter);
// A warning box titled "kelmodex" that does not block and deletes itself.
// Opens a non-modal warning over parent (none: on its own), raised and given
// the focus; the box deletes itself when closed.
QWidget* showErrorBox(const std::string& message, QWidget* parent);
// The message as the box shows it: a very long one keeps its start and end,
// and a long run without spaces gets places where it may wrap.
QString messageForBox(const std::string& message);
// A modal progress dialog with a Cancel button over parent, shown once the task has run
// for a moment; every update processes pending events. It closes when destroyed.
std::unique_ptr<graphics::Progress> showProgressDialog(const std::string& label, QWidget* parent);
// Sleeps while the event loop keeps running.
void waitProcessingEvents(double seconds);

}  // namespace kelmodex::qtui
