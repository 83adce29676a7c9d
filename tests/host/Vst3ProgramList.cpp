/*
 * Reads the program names straight from the VST3 binary's own interfaces, without the framework's
 * hosting layer. It opens the module, asks its factory for one component and one controller,
 * connects the two, then walks the controller's program lists. The steps run in a fixed order:
 * create, initialise, connect, query, disconnect, terminate. References are dropped by scope exit,
 * while the connect and initialise steps are undone by hand.
 */
#include "Vst3ProgramList.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cstring>

namespace vst3programs
{
namespace
{
using namespace Steinberg;

/** Releases a COM-style object when it goes out of scope. */
template <typename Interface>
struct Owned
{
    ~Owned()
    {
        if (object != nullptr)
            object->release();
    }

    // Owns one reference, which the destructor gives back; null means there is nothing to release.
    Interface* object = nullptr;
};

// The reference that queryInterface adds passes to the Owned object, so pass in an empty one: a
// pointer already held would be overwritten without a release.
template <typename Interface>
bool queryInto (FUnknown* from, Owned<Interface>& into)
{
    return from != nullptr &&
           from->queryInterface (Interface::iid, reinterpret_cast<void**> (&into.object)) == kResultOk &&
           into.object != nullptr;
}

juce::String toJuceString (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** The class id of the factory's first class of the given category. */
bool findClass (IPluginFactory& factory, const char* category, TUID cid)
{
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info;

        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
        {
            std::memcpy (cid, info.cid, sizeof (TUID));
            return true;
        }
    }

    return false;
}
} // namespace

// The module's entry function is not called here, so the caller keeps a hosted instance alive
// meanwhile. An empty optional means the lists could not be reached; an empty array means that no
// names were listed.
std::optional<juce::StringArray> listedProgramNames()
{
    using GetFactory = IPluginFactory*(PLUGIN_API*) ();

    // Declared first so that it is destroyed last: the Owned objects below call release() in this
    // module's code, which must still be loaded then.
    juce::DynamicLibrary module;

    if (! module.open (QUILLMOOR_VST3_BINARY))
    {
        ADD_FAILURE() << "cannot open " << QUILLMOOR_VST3_BINARY;
        return std::nullopt;
    }

    const auto getFactory = reinterpret_cast<GetFactory> (module.getFunction ("GetPluginFactory"));
    Owned<IPluginFactory> factory { getFactory != nullptr ? getFactory() : nullptr };

    TUID componentId {};
    TUID controllerId {};

    if (factory.object == nullptr || ! findClass (*factory.object, kVstAudioEffectClass, componentId) ||
        ! findClass (*factory.object, kVstComponentControllerClass, controllerId))
    {
        ADD_FAILURE() << "the module's factory lists no component and controller";
        return std::nullopt;
    }

    Owned<Vst::IComponent> component;
    Owned<Vst::IEditController> controller;

    if (factory.object->createInstance (componentId, Vst::IComponent::iid,
                                        reinterpret_cast<void**> (&component.object)) != kResultOk ||
        factory.object->createInstance (controllerId, Vst::IEditController::iid,
                                        reinterpret_cast<void**> (&controller.object)) != kResultOk ||
        component.object == nullptr || controller.object == nullptr)
    {
        ADD_FAILURE() << "the factory creates no component or controller";
        return std::nullopt;
    }

    component.object->initialize (nullptr);
    controller.object->initialize (nullptr);

    // Connected both ways, as a host does, so the controller knows the processor it describes.
    Owned<Vst::IConnectionPoint> componentPoint;
    Owned<Vst::IConnectionPoint> controllerPoint;
    // If the first query fails the second is skipped; a point already obtained is still released
    // at scope exit.
    const bool connected =
        queryInto (component.object, componentPoint) && queryInto (controller.object, controllerPoint);

    if (connected)
    {
        componentPoint.object->connect (controllerPoint.object);
        controllerPoint.object->connect (componentPoint.object);
    }

    std::optional<juce::StringArray> names;
    Owned<Vst::IUnitInfo> units;

    // ADD_FAILURE records the failure without returning, so these branches still reach the
    // disconnect and terminate calls below.
    if (! connected)
        ADD_FAILURE() << "component and controller cannot be connected";
    else if (! queryInto (controller.object, units))
        ADD_FAILURE() << "the controller gives no unit information";
    else
    {
        names.emplace();

        for (int32 list = 0; list < units.object->getProgramListCount(); ++list)
        {
            Vst::ProgramListInfo info {};

            if (units.object->getProgramListInfo (list, info) != kResultOk)
                continue;

            for (int32 program = 0; program < info.programCount; ++program)
            {
                // Zeroed for each program, so a call that writes nothing yields an empty name,
                // which is still added and so stays visible to the caller.
                Vst::String128 name {};
                // Takes the list's id from info, not the loop index.
                units.object->getProgramName (info.id, program, name);
                names->add (toJuceString (name));
            }
        }
    }

    if (connected)
    {
        controllerPoint.object->disconnect (componentPoint.object);
        componentPoint.object->disconnect (controllerPoint.object);
    }

    controller.object->terminate();
    component.object->terminate();
    return names;
}
} // namespace vst3programs
