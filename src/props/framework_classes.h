// Registration of the framework's own persistable classes.
#pragma once

// Makes every class of the framework creatable by type name: the value properties, the owning
// list and the container. Safe to call any number of times from any thread.
void PSRegisterFrameworkClasses();
