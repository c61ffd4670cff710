#pragma once

// Stands for InitCommonControls: prepares what the progress bar and the other
// common controls need, once, before the first window loads. Its result is not
// looked at by the caller.
bool InitCommonControls();

// How many times InitCommonControls has run in this process.
int commonControlsInitCount();
