/*
 * Counts open transactions; a Commit without a Begin leaves zero.
 */
#include "Platform/QuartzCore/CATransaction.h"

static int s_Depth = 0;

void CATransaction::Begin() { ++s_Depth; }
void CATransaction::Commit() { if (s_Depth > 0) --s_Depth; }
int CATransaction::GetDepth() { return s_Depth; }
