#pragma once
// Every computed real of a receiver, by name, so a value that went wrong can be named by
// the code that finds it and the code that refuses to store it.
#include <cmath>
#include <string>

#include "model/Tessordefinitions.h"

// Compute is receiver_compute_struct, const or not; visit(name, value).
template <typename Compute, typename Visit>
void ForEachComputedValue(Compute& cp, Visit visit)
{
    visit("E0", cp.E0); visit("N0", cp.N0); visit("Z0", cp.Z0);
    visit("E", cp.E); visit("N", cp.N); visit("Z", cp.Z);
    visit("scale", cp.scale); visit("co", cp.co); visit("co_sc", cp.co_sc);
    visit("Ef", cp.Ef); visit("Nf", cp.Nf); visit("Zf", cp.Zf);
    visit("alpha", cp.alpha); visit("sma", cp.sma); visit("smb", cp.smb);
    visit("sd_depth", cp.sd_depth); visit("extrel", cp.extrel); visit("psi", cp.psi);
    visit("unit_variance", cp.unit_variance); visit("ellipse_f", cp.ellipse_f); visit("z_val", cp.z_val);
    for (auto& value : cp.coefficients)
        visit("coefficient", value);
}

// The name of the first computed value that is not a finite number; empty when all are.
inline std::string FirstNonFiniteComputedValue(const receiver_compute_struct& cp)
{
    std::string name;
    ForEachComputedValue(cp, [&](const char* n, double value) {
        if (name.empty() && !std::isfinite(value))
            name = n;
    });
    return name;
}
