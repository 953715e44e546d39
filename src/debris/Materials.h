#pragma once
// The debris materials: ten constant presets that give one simulation and one renderer their whole
// character, and the rule by which the Material option picks one.
namespace debris {

struct MaterialPreset {
    float mG;        // gravity in uv/s^2; 0 <= mG < 0.5 is a gentle drift; negative rises
    float mTau;      // drag time constant (s) at the middle size
    float mInherit;  // share of the body's velocity taken at birth
    float mPop;      // outward and depth throw at birth
    float mSpin;     // spin and tilt speed at birth
    float mFlutA;    // flutter amplitude (frame heights)
    float mFlutW;    // flutter angular frequency (rad/s)
    float mStretch;  // stretch along the travel, per unit of speed
    float mExpand;   // growth over life
    float mTwinkle;  // brightness flicker of glints and sparks
    float mAdditive; // emissive share of clouds
    float mLife;     // nominal lifetime (s)
    float mSizeMin;  // smallest nominal half-extent (frame heights)
    float mSizeMax;  // largest nominal half-extent
    float mSpawn;    // spawn-rate multiplier
    float mDrip;     // > 0: calm downward-facing outline points drip
    float mQuant;    // > 0.5: pieces snap to a grid of their own size
    float mTurb;     // turbulence strength
    int mShape;      // shape code of the renderer
    float mSizeBy;   // how a violent move changes the size (sign: towards max or min)
    float mRest;     // restitution of bounces
    float mFric;     // friction on contact
    float collide;   // multiplies Collide; 0 disables every collision
};

constexpr int kPresetCount = 10;
constexpr int kDigitalPreset = 9;

// Presets 0..9: Fragment, Solid, Leaf Paper, Water, Viscous, Gas Fire, Light, Sparks, Sand Dust, Digital.
const MaterialPreset& preset(int index);  // index clamped to 0..9

// The Material option value rounded to the nearest index (halves away from zero); values beyond
// the int range are held at its ends.
int materialIndex(float optionValue);

// The preset a material index selects: none for 0 ("None"), the automatic preset for 1 ("Auto")
// and any other value below 2, else index - 2; always clamped to 0..9.
const MaterialPreset* selectMaterial(int materialIndex, int automaticPreset);

}  // namespace debris
