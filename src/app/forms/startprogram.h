#pragma once

// Starts the program and runs it until the main window closes; returns the exit status.
int StartProgram(int argc, char** argv);
