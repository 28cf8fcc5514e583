// Registration of every class a settings document can name at its root or in its lists.
#pragma once

// Makes the flat and structured profiles, the option groups, the enumerations, the end-user
// profile, the encoder state, the page-control document and the framework's list and container
// creatable by type name. Runs once per process, whichever thread calls first; two encoders
// created on two threads at once both find every class registered when the call returns.
void KorvanRegisterSettingsClasses();
