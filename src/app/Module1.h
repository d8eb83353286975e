// Start-up: a usage error for a command line neither program takes, the headless check when
// asked for, otherwise the program with windows over the real services.
#pragma once

class Module1 {
public:
    static int Main(int argc, char **argv);
};
