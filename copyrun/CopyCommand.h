#pragma once

class JobState;

// The Copy command: with sources and targets in the job, runs the copy;
// otherwise says which list still needs entries.
void CopyCommand(JobState& job);

// Opens a fresh copy window for one run, modal and owned by the job's window,
// and returns once it has closed.
void StartCopyRun(JobState& job);
