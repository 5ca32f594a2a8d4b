// km3712-tool from its arguments to its exit status.
#pragma once

int RunTool(int argc, char** argv);
