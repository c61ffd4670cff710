#pragma once

// "Let pending events run" from inside a long loop.
void DoEvents();

// While one of these lives, DoEvents lets every pending event run except user
// input (keys, mouse, close requests), which waits until the holder is gone;
// it then runs the event loop on its first call and after that at most every
// 10 ms, returning at once between.
class UserInputHold {
public:
    UserInputHold();
    ~UserInputHold();
    UserInputHold(const UserInputHold&) = delete;
    UserInputHold& operator=(const UserInputHold&) = delete;

    static bool active();
};
