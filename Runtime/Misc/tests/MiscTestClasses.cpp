#include "Runtime/Misc/tests/MiscTestClasses.h"

#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

// The base class wakes up first, then the event is logged. A Linker labelled x and woken with mode
// 3 logs x:Awake3.
void Linker::AwakeFromLoad(int mode)
{
    Super::AwakeFromLoad(mode);
    Recorder::Events().push_back(m_Label + ":Awake" + std::to_string(mode));
}

template<class TransferFunction>
void Linker::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Label);
    TRANSFER(m_Target);
}

IMPLEMENT_CLASS(Linker)
IMPLEMENT_OBJECT_SERIALIZE(Linker)
IMPLEMENT_CLASS(Rigidbody)
IMPLEMENT_CLASS(MonoBehaviour)
IMPLEMENT_CLASS(Joint)
IMPLEMENT_CLASS(HingeJoint)
IMPLEMENT_CLASS(Collider)
IMPLEMENT_CLASS(BoxCollider)
IMPLEMENT_CLASS(Camera)
IMPLEMENT_CLASS(GUILayer)
IMPLEMENT_CLASS(AudioBehaviour)
IMPLEMENT_CLASS(AudioSource)
IMPLEMENT_CLASS(AudioListener)
IMPLEMENT_CLASS(AudioLowPassFilter)

namespace
{
// Joint, Collider and AudioBehaviour are absent here. They are abstract and serve as bases for the
// classes that are registered.
ORVEX_REGISTER_TEST_CLASS(Linker)
ORVEX_REGISTER_TEST_CLASS(Rigidbody)
ORVEX_REGISTER_TEST_CLASS(MonoBehaviour)
ORVEX_REGISTER_TEST_CLASS(HingeJoint)
ORVEX_REGISTER_TEST_CLASS(BoxCollider)
ORVEX_REGISTER_TEST_CLASS(Camera)
ORVEX_REGISTER_TEST_CLASS(GUILayer)
ORVEX_REGISTER_TEST_CLASS(AudioSource)
ORVEX_REGISTER_TEST_CLASS(AudioListener)
ORVEX_REGISTER_TEST_CLASS(AudioLowPassFilter)
}
