/*
 * Defines the engine's message records, whose constructors register them before the numbering
 * runs. Each definition fixes the script name, the delivery options and the parameter class ID
 * that later code reads from the record. Numbering then writes an ID into the records, which hold
 * -1 until that moment. The IDs follow the sorted names, not the order below.
 */
#include "Runtime/BaseClasses/MessageIdentifiers.h"

#include "Runtime/BaseClasses/ClassIDs.h"

MessageIdentifier kOnTriggerEnter("OnTriggerEnter", MessageIdentifier::kSendToScripts, ClassID(Collider));
MessageIdentifier kOnTriggerExit("OnTriggerExit", MessageIdentifier::kSendToScripts, ClassID(Collider));
MessageIdentifier kOnTriggerStay("OnTriggerStay", MessageIdentifier::kSendToScripts, ClassID(Collider));
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", MessageIdentifier::kSendToScripts, ClassID(Collision));
MessageIdentifier kOnCollisionExit("OnCollisionExit", MessageIdentifier::kSendToScripts, ClassID(Collision));
MessageIdentifier kOnCollisionStay("OnCollisionStay", MessageIdentifier::kSendToScripts, ClassID(Collision));
// The float crosses as its bit pattern, so receivers read it with GetFloat; GetInt would return
// the raw bits.
MessageIdentifier kOnJointBreak("OnJointBreak", MessageIdentifier::kSendToScripts, ClassID(float));
// Without kSendToScripts the record is not marked for scripts. The int type matches what
// MessageData::FromInt puts in the data.
MessageIdentifier kOnTransformChanged("OnTransformChanged", MessageIdentifier::kNoOptions, ClassID(int));
MessageIdentifier kOnParticleCollision("OnParticleCollision", MessageIdentifier::kSendToScripts, ClassID(GameObject));
// Parameter class 0 means that no value travels; it is also the type of a default MessageData.
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kOnLayersChanged("OnLayersChanged", MessageIdentifier::kNoOptions, 0);
// The notification option keeps this record out of the message handler's numbering. Its ID stays
// -1 until a NotificationManager is constructed, and comes from a separate count, so it can equal
// the ID of an ordinary message.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", MessageIdentifier::kUseNotificationManager, 0);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", MessageIdentifier::kNoOptions, ClassID(Component));
MessageIdentifier kOnBecameVisible("OnBecameVisible", MessageIdentifier::kSendToScripts, 0);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", MessageIdentifier::kSendToScripts, 0);
// The options are bits: kSendToScripts 1 and kDontSendToDisabled 4 combine to 5.
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled, 0);
MessageIdentifier kOnPreCull("OnPreCull", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled, 0);
MessageIdentifier kOnPostRender("OnPostRender", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled, 0);
MessageIdentifier kOnPreRender("OnPreRender", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled, 0);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kSendToScripts, ClassID(MonoObject));
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", MessageIdentifier::kNoOptions, 0);
MessageIdentifier kShiftLightmapIndex("ShiftLightmapIndex", MessageIdentifier::kSendToScripts, ClassID(int));
// The value travels as an int; the last argument records a type name for the script side. If a
// second record used this message name, both the class ID and this text would have to match, or
// GetSortedMessages would report a conflict.
MessageIdentifier kOnServerInitialized("OnServerInitialized", MessageIdentifier::kSendToScripts, ClassID(int), "NetworkPlayer");
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", MessageIdentifier::kSendToScripts, ClassID(int), "NetworkPlayer");
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", MessageIdentifier::kSendToScripts, 0);
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", MessageIdentifier::kSendToScripts, ClassID(int), "NetworkPlayer");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", MessageIdentifier::kSendToScripts, ClassID(int), "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", MessageIdentifier::kSendToScripts, ClassID(int), "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", MessageIdentifier::kSendToScripts, ClassID(int), "NetworkConnectionError");
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", MessageIdentifier::kSendToScripts, ClassID(int), "NetworkDisconnection");
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", MessageIdentifier::kSendToScripts, ClassID(int), "MasterServerEvent");
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", MessageIdentifier::kSendToScripts, ClassID(int));
// FromBool stores 1 or 0 under this class ID, and GetBool takes any nonzero word as true.
MessageIdentifier kOnApplicationPause("OnApplicationPause", MessageIdentifier::kSendToScripts, ClassID(bool));
MessageIdentifier kOnApplicationFocus("OnApplicationFocus", MessageIdentifier::kSendToScripts, ClassID(bool));
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", MessageIdentifier::kSendToScripts, 0);
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", MessageIdentifier::kSendToScripts, ClassID(int), "TerrainChangedFlags");
MessageIdentifier kSetLightmapIndex("SetLightmapIndex", MessageIdentifier::kSendToScripts, ClassID(int));

#include "Runtime/BaseClasses/MessageHandler.h"

// Must run after the static records exist, since only registered names are numbered. By name order
// SetLightmapIndex comes before ShiftLightmapIndex, although it is defined later. Adding a name
// raises the IDs of those sorted after it, so an ID is not a lasting key.
void InitializeMessageIdentifiers()
{
    GetMessageHandler().InitializeMessageIdentifiers();
}
