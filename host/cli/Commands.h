// The sub-commands of `pyrewick`. Each takes the arguments after its name
// (argv[0] is the command's name) and returns the process's exit status, one
// of those in host/report/CommandError.h.
#pragma once

int RunRenderCommand(int argc, char** argv);
int RunAnalyzeCommand(int argc, char** argv);
int RunPlayCommand(int argc, char** argv);
int RunListenCommand(int argc, char** argv);
int RunSettingsCommand(int argc, char** argv);
