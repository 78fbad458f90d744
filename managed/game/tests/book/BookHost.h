#pragma once
// The picture book's and the option screens' host: the room suite's host plus resources
// registered by the cases and the URLs handed to the platform.

// Once per process, after the runtime started.
void EnsureBookScene();
