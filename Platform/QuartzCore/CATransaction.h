#pragma once

// Animation transactions: on the host changes apply at once, so a transaction
// only brackets them.
class CATransaction
{
public:
	static void Begin();
	static void Commit();
	static int GetDepth();
};
