#include "cpuid/TarnwickCPUID.h"

#include <cstdint>

TTuningTarget TuningTarget = ttRtlReplacement;

namespace {

// The feature levels, highest first: the first whose features the processor
// has all of is its level.
struct TFeatureLevel {
    TCpuFeatureSet Required;
    TTuningTarget Target;
};

constexpr TFeatureLevel FeatureLevels[] = {
    {{pfSse2}, ttBlendedSse2},
    {{pfSse}, ttBlendedSse},
    {{pfFpu, pfCmov, pfMmx}, ttBlendedMmx},
    {{pfFpu, pfCmov}, ttBlendedIa32},
};

// The named designs, by vendor, family and a range of the model (or of the
// base model, where the adjusted model would mix designs); the first entry
// that matches names the design.
struct TDesign {
    TCpuVendor Vendor;
    std::uint8_t Family;
    bool ByBaseModel;
    std::uint8_t FirstModel;
    std::uint8_t LastModel;
    TCpuFeatureSet Required;
    TTuningTarget Target;
};

constexpr TDesign Designs[] = {
    // The dual-core models tell themselves apart by SSE3.
    {pvAmd, 15, true, 3, 3, {pfSse3}, ttAmd64X2}, {pvAmd, 15, true, 11, 11, {pfSse3}, ttAmd64X2},
    {pvAmd, 15, false, 0, 255, {}, ttAmd64},      {pvIntel, 6, false, 13, 13, {}, ttDothan},
    {pvIntel, 6, false, 14, 14, {}, ttYonah},     {pvIntel, 15, false, 0, 2, {}, ttNorthwood},
    {pvIntel, 15, false, 6, 6, {}, ttPresler},
};

bool HasAll(TCpuFeatureSet features, TCpuFeatureSet required) {
    return (features.Bits() & required.Bits()) == required.Bits();
}

TTuningTarget FeatureLevel(TCpuFeatureSet features) {
    for (const TFeatureLevel& level : FeatureLevels)
        if (HasAll(features, level.Required))
            return level.Target;
    return ttRtlReplacement;
}

bool Matches(const TDesign& design, const TCpuIdentity& identity) {
    const std::uint8_t model = design.ByBaseModel ? identity.BaseModel : identity.Model;
    return design.Vendor == identity.Vendor && design.Family == identity.Family &&
           design.FirstModel <= model && model <= design.LastModel &&
           HasAll(identity.Features, design.Required);
}

} // namespace

void ClassifyTuningTarget() {
    for (const TDesign& design : Designs)
        if (Matches(design, CpuIdentity)) {
            TuningTarget = design.Target;
            return;
        }
    TuningTarget = FeatureLevel(CpuIdentity.Features);
}
