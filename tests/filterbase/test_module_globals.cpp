// What this test program needs as a whole: it is a module of its own to the base classes (it
// carries the module's resources, and its empty class table satisfies their module entry), and
// it never reads or writes the user's registry: a hive of its own serves every test that does
// not make one.
#include "platform/dshow/dshow.h"
#include "support/temp_registry.h"

CFactoryTemplate g_Templates[1] = {};
int g_cTemplates = 0;

namespace {

const korvan::testing::TempRegistry g_programHive;

} // namespace
