// Built only by the layering test, which expects it not to compile: the network layer
// must not see the command layer above it.
#include "commands/dispatcher.h"
