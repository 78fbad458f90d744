// Bindings of OrvexEngine.ADBannerView and OrvexEngine.iPhoneKeyboard.
#include "Runtime/ExportGenerated/iPhonePlayer-armv7/ExportBindings.h"

#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"

namespace
{
iPhoneADBannerView* BannerRecord(MonoObject* self)
{
    // Null both for a null wrapper and for one whose record was destroyed, so the bindings below
    // can treat the two alike.
    return self ? FirstWrapperField<iPhoneADBannerView*>(self) : nullptr;
}

void ADBannerView_InitWrapper(MonoObject* self)
{
    // Expects a wrapper that holds no record yet, since the field is overwritten without a look at
    // its old value. The record is stored only once Create has returned.
    iPhoneADBannerView* record = new iPhoneADBannerView();
    record->Create();
    FirstWrapperField<iPhoneADBannerView*>(self) = record;
}

void ADBannerView_Destroy(MonoObject* self)
{
    // A reference to the field itself, so that the reset at the end reaches the wrapper. A second
    // call then finds null and returns early.
    iPhoneADBannerView*& record = FirstWrapperField<iPhoneADBannerView*>(self);
    if (record == nullptr)
        return;
    // Destroy needs the record alive, so it comes before the delete.
    record->Destroy();
    delete record;
    record = nullptr;
}

void SetStringField(MonoObject* object, MonoClass* klass, const char* name, const std::string& value)
{
    // A field that the managed class lacks is skipped without an error. Mono takes a
    // reference-type value such as a string directly, not by address.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(object, field, CppStringToMonoString(value));
}

MonoObject* ADBannerView_get_error(MonoObject* self)
{
    iPhoneADBannerView* record = BannerRecord(self);
    // No record and no error both read as null in the script.
    const iPhoneADError* error = record ? record->GetError() : nullptr;
    if (error == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_name(GetMonoManager().GetEngineImage(), "OrvexEngine", "ADError");
    if (klass == nullptr)
        return nullptr;
    // Allocates the object without running a managed constructor, so fields not set below stay
    // zero or null.
    MonoObject* managed = mono_object_new(mono_domain_get(), klass);
    // Mono copies a value-type field from an address, so the code goes through a local int of the
    // field's size.
    int code = error->code;
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_Code"))
        mono_field_set_value(managed, field, &code);
    SetStringField(managed, klass, "m_Description", error->description);
    SetStringField(managed, klass, "m_Reason", error->failureReason);
    return managed;
}

MonoBoolean ADBannerView_get_loaded(MonoObject* self)
{
    iPhoneADBannerView* record = BannerRecord(self);
    // A wrapper without a record reports false instead of raising.
    return ToMonoBool(record && record->IsLoaded());
}

void ADBannerView_set_autoPosition(MonoObject* self, int position)
{
    // Without a record the setting is dropped and not remembered for later; the setters and the
    // Hide and Show calls below behave the same way.
    if (iPhoneADBannerView* record = BannerRecord(self))
        record->SetAutoPosition(position);
}

void ADBannerView_set_autoSize(MonoObject* self, MonoBoolean autoSize)
{
    if (iPhoneADBannerView* record = BannerRecord(self))
        record->SetAutoSize(autoSize);
}

void ADBannerView_Hide(MonoObject* self)
{
    if (iPhoneADBannerView* record = BannerRecord(self))
        record->Hide();
}

void ADBannerView_Show(MonoObject* self)
{
    if (iPhoneADBannerView* record = BannerRecord(self))
        record->Show();
}
}

void RegisterOrvexEngineADBannerViewBindings()
{
    RegisterBindingFunction("OrvexEngine.ADBannerView::InitWrapper", ADBannerView_InitWrapper);
    RegisterBindingFunction("OrvexEngine.ADBannerView::Destroy", ADBannerView_Destroy);
    RegisterBindingFunction("OrvexEngine.ADBannerView::get_error", ADBannerView_get_error);
    RegisterBindingFunction("OrvexEngine.ADBannerView::get_loaded", ADBannerView_get_loaded);
    RegisterBindingFunction("OrvexEngine.ADBannerView::set_autoPosition", ADBannerView_set_autoPosition);
    RegisterBindingFunction("OrvexEngine.ADBannerView::set_autoSize", ADBannerView_set_autoSize);
    RegisterBindingFunction("OrvexEngine.ADBannerView::Hide", ADBannerView_Hide);
    RegisterBindingFunction("OrvexEngine.ADBannerView::Show", ADBannerView_Show);
    // The keyboard class gets the shared DestroyKeyboardWrapper, which does not touch banner
    // records.
    RegisterBindingFunction("OrvexEngine.iPhoneKeyboard::Destroy", DestroyKeyboardWrapper);
}
