#pragma once

class JobState;

// The File menu's commands and the closing of the main window, on the job the
// window holds.

// Offers to save a modified job before it is replaced or the program ends.
// Yes runs Save and goes on whatever Save did; No goes on, first forgetting the
// changes and the job's file when discardOnNo is set; Cancel stops. True when
// the asking command goes on.
bool AskSaveChanges(JobState& job, bool discardOnNo);

// Save: writes the job to its file, or runs Save As while it has none.
void SaveJob(JobState& job);
// Save As: asks for a name in the save dialog, adds ".tlwf" and writes there.
void SaveJobAs(JobState& job);
// New: an empty job that has no file.
void NewJob(JobState& job);
// Open: replaces the job with a job file chosen in the open dialog.
void OpenJob(JobState& job);
// Exit: closes the job's window through its close handling.
void ExitProgram(JobState& job);
// The job's part in closing its window: Cancel keeps the window open.
void QueryUnload(JobState& job, bool& Cancel);
