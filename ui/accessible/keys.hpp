#pragma once
// Keys for the screen reader, which hears what is typed and keeps its own commands.

#include <atk/atk.h>

namespace accessible {

// Lets atk-bridge add key listeners through `util`, and passes them every key the program
// receives, before Tk sees it; a key a listener takes goes no further.
void pass_keys_to_listeners(AtkUtilClass* util);

}  // namespace accessible
