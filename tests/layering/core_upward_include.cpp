// Built only by the layering test, which expects it not to compile: the diagnostics
// layer reports errors for tasks and must not see the task layer above it.
#include "core/tasks/tasks.h"
