// The process entry: platform set-up, start values, the long-lived windows,
// then the message loop until the main window closes.

#include "app/forms/startprogram.h"

int main(int argc, char** argv)
{
    return StartProgram(argc, argv);
}
