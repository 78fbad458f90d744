#pragma once
// Thread-sanitizer builds only: the managed runtime's locks and resume wait, made to take its
// stop signals while they wait (see the source for why).

// Whether the runtime's code was found at load, so that its calls are the ones changed.
bool SanitizerSignalWaitsFoundRuntime();
