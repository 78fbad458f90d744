/*
 * Keeps a kinematic capsule actor at a position held in doubles. The manager lists its controllers
 * and deletes them, and each controller releases the actor it created. setPosition places the
 * actor at once, while updateControllers hands the stored position over as a kinematic target.
 * Releasing an actor goes through the scene, so the scene has to outlive its controllers.
 */
#include "External/PhysicsKit/PhysicsKit.h"

#include <algorithm>

namespace pk
{
Controller::Controller(ControllerManager& manager, Scene& scene, const CapsuleControllerDesc& desc)
    : m_Manager(&manager), m_Scene(&scene), m_Desc(desc), m_Position(desc.position)
{
    // The controller's own kinematic actor carries its capsule.
    ShapeDesc capsule(kShapeCapsule);
    capsule.radius = desc.radius;
    capsule.height = desc.height;
    BodyDesc body;
    body.mass = 1.0f;
    body.massSpaceInertia = { 1, 1, 1 };
    body.flags = kBodyDefaultFlags | kBodyKinematic | kBodyDisableGravity;
    ActorDesc actor;
    // The descriptors hold plain pointers to body and capsule, so both locals have to live until
    // createActor returns.
    actor.body = &body;
    actor.shapes.push_back(&capsule);
    actor.globalPose.p = { float(desc.position.x), float(desc.position.y), float(desc.position.z) };
    m_Actor = scene.createActor(actor);
}

Controller::~Controller()
{
    if (m_Actor)
        m_Scene->releaseActor(*m_Actor);
}

bool Controller::setPosition(const ExtVec3& position)
{
    // The doubles are kept here in full; the actor gets them rounded to float.
    m_Position = position;
    if (m_Actor)
        m_Actor->setGlobalPosition({ float(position.x), float(position.y), float(position.z) });
    return true;
}

void Controller::setCollision(bool enabled)
{
    m_Collision = enabled;
    // Shape 0 is the capsule the constructor added. The flag has the opposite sense, so enabled =
    // false sets kShapeDisableCollision.
    if (m_Actor && m_Actor->getNbShapes() > 0)
        m_Actor->getShapes()[0]->setFlag(kShapeDisableCollision, !enabled);
}

bool Controller::setRadius(float radius)
{
    // Negated so that NaN is refused along with zero and negative values.
    if (!(radius > 0))
        return false;
    m_Desc.radius = radius;
    if (m_Actor && m_Actor->getNbShapes() > 0)
        m_Actor->getShapes()[0]->setRadius(radius);
    return true;
}

bool Controller::setHeight(float height)
{
    if (!(height > 0))
        return false;
    m_Desc.height = height;
    if (m_Actor && m_Actor->getNbShapes() > 0)
        m_Actor->getShapes()[0]->setHeight(height);
    return true;
}

ControllerManager::~ControllerManager()
{
    for (Controller* controller : m_Controllers)
        delete controller;
}

Controller* ControllerManager::createController(Scene* scene, const CapsuleControllerDesc& desc)
{
    if (scene == nullptr || !desc.isValid())
        return nullptr;
    Controller* controller = new Controller(*this, *scene, desc);
    // The constructor can't return a failure, so a null actor signals it; the destructor skips the
    // release in that case.
    if (controller->m_Actor == nullptr)
    {
        delete controller;
        return nullptr;
    }
    m_Controllers.push_back(controller);
    return controller;
}

void ControllerManager::releaseController(Controller& controller)
{
    auto found = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
    // A controller that isn't in this manager's list is neither erased nor deleted.
    if (found == m_Controllers.end())
        return;
    m_Controllers.erase(found);
    delete &controller;
}

void ControllerManager::updateControllers()
{
    for (Controller* controller : m_Controllers)
        if (controller->m_Actor)
            controller->m_Actor->moveGlobalPosition(
                { float(controller->m_Position.x), float(controller->m_Position.y), float(controller->m_Position.z) });
}

ControllerManager* CreateControllerManager(UserAllocator* allocator)
{
    return new ControllerManager(allocator);
}

void ReleaseControllerManager(ControllerManager& manager)
{
    delete &manager;
}
}
