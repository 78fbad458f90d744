using System.Runtime.CompilerServices;

// The game's scripts and the binding tests reach the transform's one-call helpers, which stay
// out of the public API.
[assembly: InternalsVisibleTo("OrvexGameScripts")]
[assembly: InternalsVisibleTo("OrvexBindingScripts")]
