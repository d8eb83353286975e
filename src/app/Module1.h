// Start-up: the headless check when asked for, otherwise the main window with its services,
// loaded, given one pass of pending events, and shown.
#pragma once

class Module1 {
public:
    static int Main(int argc, char **argv);
};
