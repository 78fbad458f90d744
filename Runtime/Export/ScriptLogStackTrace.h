#pragma once
// Log entries that scripts make carry the managed stack trace, and the first script
// frame's file and line in place of the binding's.

// Installed with the bindings; ShutdownManagedRuntime removes it.
void InstallScriptLogPreprocessor();
