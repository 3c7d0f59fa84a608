#pragma once
// The pages of the main window, valued as their positions in its page control.
enum class MainPage { Source = 0, Receiver = 1, Data = 2, Adjustment = 3 };
