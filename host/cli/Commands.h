// The sub-commands of `pyrewick`. Each takes the arguments after its name
// (argv[0] is the command's name) and returns the process's exit status:
// 0 on success, 2 for bad options or unreadable input, 1 for other failures.
#pragma once

int RunRenderCommand(int argc, char** argv);
int RunAnalyzeCommand(int argc, char** argv);
int RunPlayCommand(int argc, char** argv);
int RunListenCommand(int argc, char** argv);
