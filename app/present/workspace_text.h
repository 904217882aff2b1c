// The words of the working picture's commands: what a drop (or a paste, or a
// hand-over from a later start) and a resize append to the output box and
// write in the status bar, formed from their outcomes. The window shows them
// as they are ("\r\n" line ends); tessellon-cli prints them through
// ConsoleText. Plain functions; any thread.

#ifndef TESSELLON_APP_PRESENT_WORKSPACE_TEXT_H_
#define TESSELLON_APP_PRESENT_WORKSPACE_TEXT_H_

#include <filesystem>
#include <string>

#include "app/outcome/reason.h"
#include "app/workspace/drop_command.h"
#include "app/workspace/resize_command.h"

namespace tessellon {

// What taking a picture appends to the output box: the notice of its reason
// (a refused name, a paste not written, a file too large, a damaged picture;
// that only the first of several files was taken) and, when a picture was
// taken, its size. Empty when nothing was dropped.
std::string DropText(const DropOutcome& outcome);

// The notice of a picture found damaged after it was taken (by a full decode):
// the same line a drop that saw it gives.
std::string DamagedOnDropText(const std::filesystem::path& file);

// The status bar while the picture of `file` is being read.
std::string ReadingPictureStatus(const std::filesystem::path& file);

// The status bar's text after taking a picture: that a damaged picture was
// taken, that a short one needs no cutting; empty: leave the status as it is.
std::string DropStatus(const DropOutcome& outcome);

// What a resize appends to the output box: the working folder's notice, then
// the new size, or why the picture was left as it was; the folder's notice
// alone when no size was asked for or there was no picture (the window then
// shows a message box).
std::string ResizeText(const ResizeOutcome& outcome);

// Why a resize was refused, alone, as the line after the refusal's heading
// ("\r\n" ends it). Requires a refusal that is not kNone.
std::string ResizeRefusalText(const Reason& refusal);

// What kept the window from taking a picture a later start of the program
// handed over.
enum class HandoverBusy {
  kUploading,  // an upload runs: another picture would change what it sends
  kDialog,     // a dialog of the program waits for an answer
};

// The running window's notice of the picture `fileName` (UTF-8) it did not
// take, and why ("\r\n" ends it).
std::string HandoverRefusedNotice(HandoverBusy why, const std::string& fileName);

// What the later start tells of it, in its message box.
std::string HandoverRefusedMessage(HandoverBusy why, const std::string& fileName);

}  // namespace tessellon

#endif  // TESSELLON_APP_PRESENT_WORKSPACE_TEXT_H_
