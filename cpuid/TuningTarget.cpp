#include "cpuid/TarnwickCPUID.h"

TTuningTarget TuningTarget = ttRtlReplacement;

namespace {

TTuningTarget FeatureLevel(TCpuFeatureSet features) {
    if (features.Contains(pfSse2))
        return ttBlendedSse2;
    if (features.Contains(pfSse))
        return ttBlendedSse;
    if (features.Contains(pfFpu) && features.Contains(pfCmov))
        return features.Contains(pfMmx) ? ttBlendedMmx : ttBlendedIa32;
    return ttRtlReplacement;
}

// The named design for this processor, or `level` when it is none of them.
TTuningTarget ProcessorDesign(const TCpuIdentity& identity, TTuningTarget level) {
    if (identity.Vendor == pvAmd && identity.Family == 15) {
        const bool dualCoreModel = identity.BaseModel == 11 || identity.BaseModel == 3;
        return dualCoreModel && identity.Features.Contains(pfSse3) ? ttAmd64X2 : ttAmd64;
    }
    if (identity.Vendor == pvIntel && identity.Family == 6) {
        if (identity.Model == 13)
            return ttDothan;
        if (identity.Model == 14)
            return ttYonah;
    }
    if (identity.Vendor == pvIntel && identity.Family == 15) {
        if (identity.Model < 3)
            return ttNorthwood;
        if (identity.Model == 6)
            return ttPresler;
    }
    return level;
}

} // namespace

void ClassifyTuningTarget() {
    TuningTarget = ProcessorDesign(CpuIdentity, FeatureLevel(CpuIdentity.Features));
}
