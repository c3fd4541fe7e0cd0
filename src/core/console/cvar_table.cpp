/*
 * Defines the engine's built-in console variables as global records and ties each one to a hook
 * tag in a parallel table. The records are built at compile time; a static object then walks the
 * table before main and hands every record to LinkStaticCVar. Later, a subsystem calls
 * InstallCVarHook with a tag, which finds the matching rows and gives those variables one shared
 * callback, while GetCVarHook reads the tag back from a variable's address. The table is constant
 * and shared by the linking, installing and lookup code, so a variable needs both a definition and
 * a row to take part in them.
 */
#include "core/console/cvar_table.h"

#include <cfloat>

#include "core/jobs/jobs.h"

namespace vk2 {

// Ready-made change callback that ignores both arguments and returns true for any variable. It
// stands above the definitions because 17 of them take its address in their constant initializers:
// sixteen sv_ variables that also carry kVeto, and net_channelType, which does not. Those
// variables thus have a callback from the start, without an InstallCVarHook call. Making this
// function look at its arguments would change the behaviour of all 17 at once.
bool AcceptCVarChange(CVar*, uint32_t)
{
    return true;
}

namespace cvars {

namespace F = CVarFlags;

// clang-format off
constinit CVar g_ambientColor{"g_ambientColor", CVarType::Color, "32 32 32 255", F::kNoArchive};
// Each record gives its console name, a type or a pair of bounds, its default as text, and a flag
// mask. constinit makes the compiler reject a definition that would need run-time initialization,
// so the records already exist when other static constructors run. A new default or bound must
// therefore stay a constant expression. The object name and the quoted name are separate: nothing
// here checks that they match, so rename both together. A mask of 0, as here, sets none of the
// flags.
constinit CVar g_backColor{"g_backColor", CVarType::Color, "128 128 128 0", 0};
// Defaults are text even for numeric types, so "1" here is a string that the variable's type gives
// meaning to. This form takes a CVarType and no bounds; no range is declared, and code that reads
// such a value has to cope with zero, negative or very large numbers itself.
constinit CVar g_blobSize{"g_blobSize", CVarType::Float, "1", F::kNoArchive};
constinit CVar g_blobTime{"g_blobTime", CVarType::Float, "1", F::kNoArchive};
constinit CVar g_cubemapResolution{"g_cubemapResolution", CVarType::Int, "128", F::kNoArchive};
constinit CVar g_diffuseColor{"g_diffuseColor", CVarType::Color, "128 128 128 255", F::kNoArchive};
constinit CVar g_drawBeams{"g_drawBeams", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_drawCubemap{"g_drawCubemap", CVarType::Int, "0", F::kArchived};
constinit CVar g_drawDecals{"g_drawDecals", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_drawDepthTex{"g_drawDepthTex", CVarType::Int, "1", F::kArchived};
// The form without a CVarType takes a lower and an upper bound after the default. With 0 and 1 it
// declares an on/off switch. Neighbours such as g_drawEffects also default to "1" but are plain
// Int without bounds, so their readers can meet values other than 0 and 1 and should not assume a
// clean boolean.
constinit CVar g_drawDynamic{"g_drawDynamic", "1", 0, 1, F::kNoArchive};
constinit CVar g_drawEffects{"g_drawEffects", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_drawFlares{"g_drawFlares", "1", 0, 1, F::kNoArchive};
constinit CVar g_drawGrass{"g_drawGrass", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_drawLandscape{"g_drawLandscape", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_drawPostEffects{"g_drawPostEffects", "1", 0, 1, F::kNoArchive};
constinit CVar g_drawProjectors{"g_drawProjectors", CVarType::Int, "1", F::kNoArchive};
// The default is 2, not 1, so this is a level and not a plain switch; a reader that compares with
// 1 would miss the default case. Its table row is tagged RenderSetting, as are those of
// g_drawDepthTex and g_softParticles, while the other g_draw variables are tagged None and get no
// callback through InstallCVarHook.
constinit CVar g_drawShadows{"g_drawShadows", CVarType::Int, "2", F::kArchived};
constinit CVar g_drawSky{"g_drawSky", "1", 0, 1, F::kNoArchive};
constinit CVar g_drawStatic{"g_drawStatic", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_drawStaticGeom{"g_drawStaticGeom", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_drawTrails{"g_drawTrails", CVarType::Int, "1", F::kNoArchive};
constinit CVar g_exposure{"g_exposure", CVarType::Float, "1", F::kNoArchive};
constinit CVar g_exposureAdaptationSpeed{"g_exposureAdaptationSpeed", CVarType::Float, "0.8", F::kArchived};
constinit CVar g_exposureAuto{"g_exposureAuto", CVarType::Int, "1", F::kNoArchive};
// The default is written without a leading zero. It is still ordinary decimal text for one half,
// so a tool that edits or compares these strings should compare the parsed numbers, since ".5" and
// "0.5" differ as text.
constinit CVar g_exposureScale{"g_exposureScale", CVarType::Float, ".5", F::kArchived};
constinit CVar g_falloffDetailDist{"g_falloffDetailDist", CVarType::Float, "150", F::kNoArchive};
// The two falloff distances have very different defaults, 0.8 here and 150 for
// g_falloffDetailDist, and neither has bounds. No rule in the records relates them, so do not
// infer from the similar names that one has to stay below the other.
constinit CVar g_falloffStartDist{"g_falloffStartDist", CVarType::Float, "0.8", F::kNoArchive};
constinit CVar g_fogBlendTime{"g_fogBlendTime", CVarType::Float, "0.2", F::kNoArchive};
constinit CVar g_fogColor{"g_fogColor", CVarType::Color, "16 16 16 16", F::kNoArchive};
// The far and near fog distances are independent records, with defaults 1000 and 0. Neither has
// bounds, so they can be set equal or the wrong way round. Code that divides by far minus near
// gets 1000 with the defaults but 0 when both hold the same value, and must handle that case
// itself.
constinit CVar g_fogFarDist{"g_fogFarDist", CVarType::Float, "1000", F::kNoArchive};
constinit CVar g_fogNearDist{"g_fogNearDist", CVarType::Float, "0", F::kNoArchive};
constinit CVar g_fogPower{"g_fogPower", CVarType::Float, "1", F::kNoArchive};
constinit CVar g_fogThreshold{"g_fogThreshold", CVarType::Float, "1", F::kNoArchive};
// The trailing f is part of the default text, not a C++ suffix. A parser in the style of strtof
// reads 0.1 and stops at the f, while one that insists on using up the whole string would reject
// it. Several other defaults are written this way, among them "200.0f" on the next record, so a
// stricter parser would have to allow for the suffix.
constinit CVar g_grassFalloffSoftness{"g_grassFalloffSoftness", CVarType::Float, "0.1f", F::kArchived};
constinit CVar g_grassMaxDistance{"g_grassMaxDistance", CVarType::Float, "200.0f", F::kArchived};
constinit CVar g_lightDir{"g_lightDir", CVarType::Float, "40.0", F::kNoArchive};
constinit CVar g_lightDirVert{"g_lightDirVert", CVarType::Float, "155.0", F::kNoArchive};
constinit CVar g_lightFromCamera{"g_lightFromCamera", CVarType::Int, "0", F::kNoArchive};
constinit CVar g_previewCubemapTex{"g_previewCubemapTex", CVarType::Int, "0", 0};
constinit CVar g_previewDepthTex{"g_previewDepthTex", CVarType::Int, "0", 0};
constinit CVar g_previewHeathazeTex{"g_previewHeathazeTex", CVarType::Int, "0", 0};
constinit CVar g_previewReflectionTex{"g_previewReflectionTex", CVarType::Int, "0", 0};
constinit CVar g_previewShadowTex{"g_previewShadowTex", CVarType::Int, "0", 0};
constinit CVar g_previewTexSize{"g_previewTexSize", CVarType::Float, "300", 0};
constinit CVar g_previewTexTransp{"g_previewTexTransp", CVarType::Float, "0.8", 0};
// This record and g_shadowMaxHeight have mask 0 and the hook tag None. A change to either triggers
// no callback installed through the table, so the new value takes effect when some code next reads
// it. Compare g_drawShadows, whose tag lets a group callback react to a change.
constinit CVar g_shadowDistance{"g_shadowDistance", CVarType::Float, "200.0", 0};
constinit CVar g_shadowMaxHeight{"g_shadowMaxHeight", CVarType::Float, "50", 0};
constinit CVar g_showCameras{"g_showCameras", CVarType::Int, "0", F::kNoArchive};
constinit CVar g_showCrosshair{"g_showCrosshair", CVarType::Int, "0", 0};
constinit CVar g_showDecalsStats{"g_showDecalsStats", CVarType::Int, "0", F::kNoArchive};
// kArchived and kNoArchive are joined in one mask here, so they are separate bits and not two
// values of one setting. Code that tests one of them cannot assume the other is clear. The same
// pair appears on g_showHistogram, on the adjuster_, grapher_ and selector_ groups and on several
// single variables.
constinit CVar g_showFpsStats{"g_showFpsStats", CVarType::Int, "0", F::kArchived | F::kNoArchive};
constinit CVar g_showGrassStats{"g_showGrassStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar g_showGrid{"g_showGrid", CVarType::Int, "0", F::kNoArchive};
constinit CVar g_showHistogram{"g_showHistogram", CVarType::Int, "0", F::kArchived | F::kNoArchive};
constinit CVar g_showParticlesStats{"g_showParticlesStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar g_showProfilers{"g_showProfilers", CVarType::Int, "0", F::kNoArchive};
constinit CVar g_showProfilersThreshold{"g_showProfilersThreshold", CVarType::Float, "2", F::kNoArchive};
constinit CVar g_showSmallAxis{"g_showSmallAxis", "0", 0, 1, F::kNoArchive};
constinit CVar g_showViewStats{"g_showViewStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar g_softParticles{"g_softParticles", CVarType::Int, "1", F::kArchived};
constinit CVar g_specularColor{"g_specularColor", CVarType::Color, "192 192 192 255", F::kNoArchive};
// The four g_sunFlare variables are the whole SunFlare hook group. InstallCVarHook with that tag
// sets the same callback on all four and returns 4; with runNow set and the variables registered,
// it also calls the callback four times, in the order angle, color, occlusion, size. The callback
// should therefore tolerate repeated runs.
constinit CVar g_sunFlareAngle{"g_sunFlareAngle", CVarType::Float, "150.0", F::kNoArchive};
// Three components are given, where most color defaults have four, for example "192 192 192 255"
// for g_specularColor. What the missing fourth becomes is up to the color parser, so write it out
// if a change depends on a certain alpha.
constinit CVar g_sunFlareColor{"g_sunFlareColor", CVarType::Color, "200 150 130", F::kNoArchive};
constinit CVar g_sunFlareOccl{"g_sunFlareOccl", CVarType::Float, "0.5", F::kNoArchive};
constinit CVar g_sunFlareSize{"g_sunFlareSize", CVarType::Float, "100.0", F::kNoArchive};
constinit CVar g_wireframe{"g_wireframe", "0", 0, 1, F::kNoArchive};
constinit CVar cam_blendTime{"cam_blendTime", CVarType::Float, "0.5", F::kArchived};
constinit CVar cam_cabinInert{"cam_cabinInert", CVarType::Float, "7", F::kArchived};
// A String variable keeps its default as plain text, here a name that other code has to look up.
// The record cannot tell whether the name exists, so a misspelt value is only noticed where it is
// used. cam_relativeTurretCamera works the same way with "turret1".
constinit CVar cam_cabinRelative{"cam_cabinRelative", CVarType::String, "fps9", F::kArchived};
constinit CVar cam_cabinSteerTerm{"cam_cabinSteerTerm", CVarType::Float, "0.45", F::kArchived};
// The bounds are symmetric around zero because the value is signed: the default of -45 is an
// offset to be added, not an angle in its own right. The same -60 to 60 range serves
// cam_charMovingFovAdd, whose default of 0 adds nothing, and cam_charSwarmIsolateFovAdd, whose
// default is -20.
constinit CVar cam_charAimFovAdd{"cam_charAimFovAdd", "-45.0", -60.0f, 60.0f, F::kArchived};
constinit CVar cam_charAltMode{"cam_charAltMode", "0", 0, 1, F::kNoArchive};
// The lower bound is 0.1 and not 0, which keeps zero and negative values out of the declared
// range. cam_charDistInert and cam_charFovInert use the same 0.1 to 10 range. Lowering the floor
// to 0 would admit a value that code dividing by it, or multiplying a step by it, may not expect.
constinit CVar cam_charDeathInert{"cam_charDeathInert", "3.0", 0.1f, 10.0f, F::kArchived};
constinit CVar cam_charDist{"cam_charDist", "15.0", 0.33f, 30.0f, F::kArchived};
constinit CVar cam_charDistInert{"cam_charDistInert", "5.0", 0.1f, 10.0f, F::kArchived};
// A position kept as a String: three numbers separated by spaces in a single text value. Because
// the type is String, splitting it into components is left to the code that reads it. cam_qtePos,
// cam_rrPos and cl_gpsArrowPos follow the same convention, so keep the count and the separator
// when changing a default.
constinit CVar cam_charFixedPos{"cam_charFixedPos", CVarType::String, "0 15 20", F::kArchived};
constinit CVar cam_charFovInert{"cam_charFovInert", "4.6", 0.1f, 10.0f, F::kArchived};
constinit CVar cam_charHorOffs{"cam_charHorOffs", "0.5", 0.2f, 1.5f, F::kArchived};
// This minimum, 0.215 by default, lies below the cam_charHorOffs default of 0.5. The declared
// ranges overlap, 0.1 to 1.0 against 0.2 to 1.5, so each variable can be inside its own range
// while the minimum exceeds the normal offset: 1.0 here with 0.2 there, for example. The records
// do not enforce the order.
constinit CVar cam_charMinHorOffs{"cam_charMinHorOffs", "0.215", 0.1f, 1.0f, F::kArchived};
constinit CVar cam_charMovingFovAdd{"cam_charMovingFovAdd", "0.0", -60.0f, 60.0f, F::kArchived};
constinit CVar cam_charSwarmIsolateFovAdd{"cam_charSwarmIsolateFovAdd", "-20.0", -60.0f, 60.0f, F::kArchived};
// The range reaches from -45 up to 85 and so overlaps the 0 to 85 range of cam_charVertAngUp. With
// the defaults the span runs from -20 to 48, which is 68 wide. Setting this one to 60 while the
// other stays at 48 is within both ranges but turns the span around, so the bounds alone do not
// keep the two in order.
constinit CVar cam_charVertAngDown{"cam_charVertAngDown", "-20.0", -45.0f, 85.0f, F::kArchived};
constinit CVar cam_charVertAngUp{"cam_charVertAngUp", "48.0", 0.0f, 85.0f, F::kArchived};
constinit CVar cam_charVertOffs{"cam_charVertOffs", "4", 0.01f, 8.0f, F::kArchived};
constinit CVar cam_collide{"cam_collide", "1", 0, 1, F::kNoArchive};
constinit CVar cam_collideOnlyStatic{"cam_collideOnlyStatic", "1", 0, 1, F::kNoArchive};
// Goes together with cam_nearPlane: 1500 against 1, both without bounds. A perspective projection
// needs a near plane above zero and a far plane beyond it, and nothing in the two records ensures
// that, so a value typed at the console can break the relation.
constinit CVar cam_farPlane{"cam_farPlane", CVarType::Float, "1500.0f", 0};
constinit CVar cam_fastScale{"cam_fastScale", CVarType::Float, "10", F::kArchived};
constinit CVar cam_fixedUp{"cam_fixedUp", CVarType::Int, "1", F::kArchived};
// The range of 50 to 130 stays well under 180, where the tangent of half the angle has no finite
// value and a perspective projection breaks down. cam_fpsFovInit is wider, 20 to 170; at 170 the
// half angle is 85 degrees and its tangent is about 11.4, large but still finite.
constinit CVar cam_fovInit{"cam_fovInit", "100", 50.0f, 130.0f, F::kArchived};
constinit CVar cam_fpsFovInit{"cam_fpsFovInit", "90", 20.0f, 170.0f, F::kArchived};
constinit CVar cam_ignoreShakeData{"cam_ignoreShakeData", "0", 0, 1, 0};
constinit CVar cam_mode{"cam_mode", CVarType::Int, "0", F::kNoArchive};
constinit CVar cam_nearPlane{"cam_nearPlane", CVarType::Float, "1.0f", 0};
constinit CVar cam_orbitFixEntityAngle{"cam_orbitFixEntityAngle", CVarType::Int, "0", F::kNoArchive};
// The default is -1, a value separate from 0, so 0 must not be treated as meaning the same as the
// default. The record has no bounds; adding a lower bound of 0 would shut out its own default.
// anim_dbgAttachEntity is declared in the same way.
constinit CVar cam_orbitFollowEntity{"cam_orbitFollowEntity", CVarType::Int, "-1", F::kNoArchive};
constinit CVar cam_orthoScaleFactor{"cam_orthoScaleFactor", CVarType::Float, "1.0", F::kNoArchive};
// The type is Color although the name speaks of an angle, so the three numbers are handled as
// color components and not as a String to be split, unlike cam_charFixedPos. Changing the type
// would also change how code has to read the value.
constinit CVar cam_orthoViewAngle{"cam_orthoViewAngle", CVarType::Color, "127 255 127", F::kNoArchive};
constinit CVar cam_presets{"cam_presets", CVarType::String, "", F::kArchived | F::kNoArchive};
constinit CVar cam_qteAimOffset{"cam_qteAimOffset", CVarType::Float, "2", F::kArchived};
constinit CVar cam_qteInert{"cam_qteInert", CVarType::Float, "4", F::kArchived};
constinit CVar cam_qtePos{"cam_qtePos", CVarType::String, "14 5 0", F::kArchived};
constinit CVar cam_relativeTurretCamera{"cam_relativeTurretCamera", CVarType::String, "turret1", F::kArchived};
constinit CVar cam_rrFov{"cam_rrFov", "75", 30.0f, 120.0f, F::kNoArchive};
constinit CVar cam_rrPos{"cam_rrPos", CVarType::String, "20 50 0", F::kNoArchive};
constinit CVar cam_speed{"cam_speed", CVarType::Float, "10", 0};
// First of the 14 variables tagged VehicleCameraSetting: the three aim offsets, distance, fixed
// position, the four cam_vehFov values with bounds, pitch, the three position offsets and roll.
// All 14 have declared bounds and a mask of 0. They share one callback and one userData value, so
// a callback that needs to know which of them changed has to look at the variable pointer it
// receives.
constinit CVar cam_vehAimOffsetX{"cam_vehAimOffsetX", "0.0", -20.0f, 20.0f, 0};
constinit CVar cam_vehAimOffsetY{"cam_vehAimOffsetY", "2.0", -20.0f, 20.0f, 0};
constinit CVar cam_vehAimOffsetZ{"cam_vehAimOffsetZ", "-1.0", -20.0f, 20.0f, 0};
constinit CVar cam_vehAttachToAxle{"cam_vehAttachToAxle", CVarType::Int, "0", F::kArchived};
// The mask of 0 matches the VehicleCameraSetting variables around it, but this one is tagged None
// in the table, so a callback installed for that group does not cover it. The same holds for
// cam_vehAttachToAxle, cam_vehDrawAimPoint, cam_vehYawInert and the two split-screen multipliers.
constinit CVar cam_vehBack{"cam_vehBack", CVarType::Int, "0", 0};
constinit CVar cam_vehDist{"cam_vehDist", "8.0", 0.0f, 60.0f, 0};
constinit CVar cam_vehDrawAimPoint{"cam_vehDrawAimPoint", CVarType::Int, "0", F::kNoArchive};
constinit CVar cam_vehFixedPos{"cam_vehFixedPos", "0", 0, 1, 0};
constinit CVar cam_vehFovInert{"cam_vehFovInert", "6", 0.0f, 10.0f, 0};
constinit CVar cam_vehFovInit{"cam_vehFovInit", "75", 50.0f, 120.0f, 0};
constinit CVar cam_vehFovMinSpeed{"cam_vehFovMinSpeed", "30", 0.0f, 200.0f, 0};
constinit CVar cam_vehFovScale{"cam_vehFovScale", "0", 0.0f, 7.0f, 0};
// The two split-screen multipliers are unbounded and default to values on either side of 1.
// Applied to the cam_vehFovInit default of 75, 1.2 would give 90 and 0.8 would give 60, both
// inside that variable's 50 to 120 range. Applied to its upper bound of 120, 1.2 would give 144,
// so a product can leave the range even when the base is inside it.
constinit CVar cam_vehFovSplitScreenMult1{"cam_vehFovSplitScreenMult1", CVarType::Float, "1.2", F::kArchived};
constinit CVar cam_vehFovSplitScreenMult2{"cam_vehFovSplitScreenMult2", CVarType::Float, "0.8", F::kArchived};
// The floor of 0.1 keeps the pitch from being exactly level and the ceiling of 80 keeps it short
// of vertical, so the declared range leaves out both 0 and 90 degrees. cam_vehRoll, by contrast,
// is signed and narrow, from -3 to 3, with 0 as its neutral default.
constinit CVar cam_vehPitch{"cam_vehPitch", "20.0", 0.1f, 80.0f, 0};
constinit CVar cam_vehPosOffsetX{"cam_vehPosOffsetX", "0.0", -30.0f, 30.0f, 0};
constinit CVar cam_vehPosOffsetY{"cam_vehPosOffsetY", "2.0", -30.0f, 30.0f, 0};
constinit CVar cam_vehPosOffsetZ{"cam_vehPosOffsetZ", "8.0", -30.0f, 30.0f, 0};
// The preset has a hook tag of its own, VehicleCameraPreset, apart from the 14
// VehicleCameraSetting variables. This lets a subsystem install different callbacks for choosing a
// preset and for changing one value. It also differs in its mask, kArchived instead of 0. If the
// tags were merged, one callback would get both kinds of change.
constinit CVar cam_vehPreset{"cam_vehPreset", CVarType::Int, "1", F::kArchived};
constinit CVar cam_vehRoll{"cam_vehRoll", "0.0", -3.0f, 3.0f, 0};
constinit CVar cam_vehYawInert{"cam_vehYawInert", CVarType::Float, "5.0", F::kArchived};
constinit CVar cl_bob{"cl_bob", CVarType::Float, "0.02", F::kNoArchive};
constinit CVar cl_bobangle{"cl_bobangle", CVarType::Float, "7", F::kNoArchive};
constinit CVar cl_bobcycle{"cl_bobcycle", CVarType::Float, "0.8", F::kNoArchive};
constinit CVar cl_bobup{"cl_bobup", CVarType::Float, "0.5", F::kNoArchive};
constinit CVar cl_debugCameraBlend{"cl_debugCameraBlend", "0", 0, 1, F::kNoArchive};
constinit CVar cl_debugDamage{"cl_debugDamage", "0", 0, 1, F::kNoArchive};
constinit CVar cl_debugExplosions{"cl_debugExplosions", "0", 0, 1, F::kNoArchive};
constinit CVar cl_debugGibs{"cl_debugGibs", CVarType::Int, "0", F::kNoArchive};
constinit CVar cl_debugHitTarget{"cl_debugHitTarget", "0", 0, 1, F::kNoArchive};
constinit CVar cl_debugMelee{"cl_debugMelee", "0", 0, 1, F::kNoArchive};
constinit CVar cl_debugQte{"cl_debugQte", CVarType::Int, "0", F::kNoArchive};
constinit CVar cl_debugSlideshow{"cl_debugSlideshow", "0", 0, 1, F::kNoArchive};
constinit CVar cl_debugUse{"cl_debugUse", "0", 0, 1, F::kNoArchive};
constinit CVar cl_debugVideoPlayback{"cl_debugVideoPlayback", "0", 0, 1, F::kNoArchive};
// The height and width default to 768 and 1024, the same text as r_height and r_width, but they
// are separate records: these carry kMarker and no bounds, while the r_ pair carries kArchived and
// a range of 128 to 16384. A change to one pair does not reach the other through anything in the
// table.
constinit CVar cl_desktopHeight{"cl_desktopHeight", CVarType::Int, "768", F::kMarker};
constinit CVar cl_desktopWidth{"cl_desktopWidth", CVarType::Int, "1024", F::kMarker};
constinit CVar cl_dialogsReadSpeed{"cl_dialogsReadSpeed", CVarType::Float, "30", F::kArchived};
constinit CVar cl_drawGameplayInfo{"cl_drawGameplayInfo", CVarType::Int, "0", F::kNoArchive};
constinit CVar cl_explosionLightPattern{"cl_explosionLightPattern", CVarType::String, "azzzttjjffcca", F::kNoArchive};
constinit CVar cl_gateGreenColor{"cl_gateGreenColor", CVarType::Color, "100 250 10 255", F::kArchived};
constinit CVar cl_gateOffColor{"cl_gateOffColor", CVarType::Color, "0 0 0 255", F::kArchived};
constinit CVar cl_gateRedColor{"cl_gateRedColor", CVarType::Color, "250 0 5 255", F::kArchived};
constinit CVar cl_gateYellowColor{"cl_gateYellowColor", CVarType::Color, "250 160 10 255", F::kArchived};
constinit CVar cl_gpsArrow{"cl_gpsArrow", "1", 0, 1, F::kArchived};
constinit CVar cl_gpsArrowAngle{"cl_gpsArrowAngle", CVarType::Float, "25", F::kArchived};
constinit CVar cl_gpsArrowPos{"cl_gpsArrowPos", CVarType::String, "0.5 0.9 10", F::kArchived};
constinit CVar cl_gpsArrowRotSpeed{"cl_gpsArrowRotSpeed", CVarType::Float, "135.0", F::kArchived};
constinit CVar cl_grenadeLightColor{"cl_grenadeLightColor", CVarType::Color, "140 231 255 255", F::kNoArchive};
// The bounds of 0 and 1 are those of a probability: 0 is never, 1 is certain, and the default text
// "0.5f" stands for one half once the suffix has been dropped. Both ends are part of the declared
// range, so a comparison with a random number should give the right result at exactly 0 and
// exactly 1.
constinit CVar cl_headSpeechProbability{"cl_headSpeechProbability", "0.5f", 0.0f, 1.0f, F::kArchived};
constinit CVar cl_inactiveUpdate{"cl_inactiveUpdate", "0", 0, 1, 0};
// The default equals the lower bound of 0.1, so the declared range leaves room only upward, to
// 0.9. Interpolation has a switch of its own in cl_interpolate; use that to turn it off, since 0
// is outside the range of this variable.
constinit CVar cl_interp{"cl_interp", "0.1", 0.1f, 0.9f, F::kArchived};
constinit CVar cl_interpolate{"cl_interpolate", "1", 0, 1, F::kArchived};
constinit CVar cl_inverseY{"cl_inverseY", "0", 0, 1, F::kArchived};
constinit CVar cl_lastLanguage{"cl_lastLanguage", CVarType::String, "ENGLISH", F::kArchived};
// The default is a single space and not an empty string. A test for an empty string is false for
// it, so code that wants to know whether a level name is set has to allow for the blank or trim it
// first.
constinit CVar cl_levelName{"cl_levelName", CVarType::String, " ", F::kMarker};
// This variable and cl_maximapMode_1 share the MaximapMode tag, just as the two
// cl_minimapOrientation variables share MinimapOrientation. InstallCVarHook gives both members of
// a pair the same function and the same userData, so the callback can tell them apart only by the
// CVar pointer. Installing either tag returns 2.
constinit CVar cl_maximapMode{"cl_maximapMode", CVarType::Int, "1", F::kArchived};
constinit CVar cl_maximapMode_1{"cl_maximapMode_1", CVarType::Int, "1", F::kArchived};
constinit CVar cl_minimapOrientation{"cl_minimapOrientation", CVarType::Int, "1", F::kArchived};
constinit CVar cl_minimapOrientation_1{"cl_minimapOrientation_1", CVarType::Int, "1", F::kArchived};
constinit CVar cl_muzzleFlash{"cl_muzzleFlash", CVarType::Int, "1", F::kNoArchive};
constinit CVar cl_muzzleFlashColor{"cl_muzzleFlashColor", CVarType::Color, "200 180 150 255", F::kNoArchive};
constinit CVar cl_openExceptionFolder{"cl_openExceptionFolder", "1", 0, 1, F::kNoArchive};
constinit CVar cl_physicsUpdate{"cl_physicsUpdate", "1", 0, 1, F::kNoArchive};
constinit CVar cl_rumble{"cl_rumble", CVarType::Int, "1", F::kArchived};
constinit CVar cl_shieldLightColor{"cl_shieldLightColor", CVarType::Color, "255 180 140 255", F::kNoArchive};
constinit CVar cl_showGameMaterial{"cl_showGameMaterial", CVarType::Int, "0", F::kNoArchive};
constinit CVar cl_showHud{"cl_showHud", "1", 0, 1, F::kNoArchive};
constinit CVar cl_showLoadingScreen{"cl_showLoadingScreen", "1", 0, 1, F::kNoArchive};
constinit CVar cl_showMainMenu{"cl_showMainMenu", "1", 0, 1, F::kNoArchive};
constinit CVar cl_showNickNames{"cl_showNickNames", CVarType::Int, "1", F::kArchived};
constinit CVar cl_showTraceStats{"cl_showTraceStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar cl_skipStartupLogos{"cl_skipStartupLogos", "0", 0, 1, F::kNoArchive};
constinit CVar veh_aiDebug{"veh_aiDebug", CVarType::Int, "0", F::kNoArchive};
constinit CVar veh_aiFriction{"veh_aiFriction", CVarType::Float, "0.2", F::kNoArchive};
constinit CVar veh_aiPreferredDirMult{"veh_aiPreferredDirMult", CVarType::Float, "50.0", F::kNoArchive};
constinit CVar veh_aiThink{"veh_aiThink", "1", 0, 1, F::kNoArchive};
constinit CVar veh_areaEffectSpeed{"veh_areaEffectSpeed", CVarType::Float, "10", F::kArchived};
constinit CVar veh_bloodSkidmarksTime{"veh_bloodSkidmarksTime", CVarType::Float, "2", F::kArchived};
constinit CVar veh_brakeSquealSndFade{"veh_brakeSquealSndFade", "2.0f", 0.1f, 100.0f, F::kNoArchive};
constinit CVar veh_cantedTimeout{"veh_cantedTimeout", CVarType::Float, "3", F::kArchived};
// The maximum and minimum critical speeds default to 100 and 60, without bounds. The span between
// them is 40 with the defaults, but the records allow it to become 0 or negative. Code that scales
// a speed across the span needs its own check before it divides.
constinit CVar veh_criticalSpeedMax{"veh_criticalSpeedMax", CVarType::Float, "100.0", 0};
constinit CVar veh_criticalSpeedMin{"veh_criticalSpeedMin", CVarType::Float, "60.0", 0};
constinit CVar veh_damageDebug{"veh_damageDebug", CVarType::Int, "0", F::kNoArchive};
constinit CVar veh_dbgData{"veh_dbgData", CVarType::Int, "0", F::kNoArchive};
constinit CVar veh_dbgParts{"veh_dbgParts", CVarType::Int, "0", F::kNoArchive};
constinit CVar veh_dbgVisual{"veh_dbgVisual", CVarType::Int, "0", F::kNoArchive};
constinit CVar veh_dbgWheelContacts{"veh_dbgWheelContacts", CVarType::Int, "0", F::kNoArchive};
constinit CVar veh_disableMotorSnd{"veh_disableMotorSnd", CVarType::Int, "0", F::kNoArchive};
constinit CVar veh_drenchFallTime{"veh_drenchFallTime", CVarType::Float, "12", F::kNoArchive};
constinit CVar veh_drenchRiseTime{"veh_drenchRiseTime", CVarType::Float, "1.5", F::kNoArchive};
constinit CVar veh_dustRiseTime{"veh_dustRiseTime", CVarType::Float, "12", F::kNoArchive};
constinit CVar veh_followEffectBlendTime{"veh_followEffectBlendTime", CVarType::Float, "1", F::kArchived};
// FLT_MAX as the upper bound means there is a floor of 0 but no practical ceiling. It is the
// reason for including cfloat. The bounded form needs both ends, so this is how a one-sided range
// is written here.
constinit CVar veh_handbrakeTorque{"veh_handbrakeTorque", "0.2", 0.0f, FLT_MAX, F::kNoArchive};
constinit CVar veh_infiniteBoost{"veh_infiniteBoost", "0", 0, 1, F::kNoArchive};
// Four records describe a low and a high point: speeds 15 and 120, values 1 and 10. They are
// edited one at a time and have no bounds, so a change of both speeds passes through a state where
// only one is new. Equal speeds make the span zero, which code that interpolates between the
// points must not divide by.
constinit CVar veh_maxDamageSpeed{"veh_maxDamageSpeed", CVarType::Float, "120", F::kArchived};
constinit CVar veh_maxDamageVal{"veh_maxDamageVal", CVarType::Float, "10", F::kArchived};
constinit CVar veh_maxVelChangeSpeed{"veh_maxVelChangeSpeed", CVarType::Float, "4", F::kNoArchive};
constinit CVar veh_minDamageSpeed{"veh_minDamageSpeed", CVarType::Float, "15", F::kArchived};
constinit CVar veh_minDamageVal{"veh_minDamageVal", CVarType::Float, "1", F::kArchived};
constinit CVar veh_motorSndEnable{"veh_motorSndEnable", CVarType::Int, "1", F::kNoArchive};
// The floor of 1e-05 is positive and tiny: almost no smoothing or almost full smoothing can be
// chosen, but exact zero lies outside the range. That matters to code that divides by the value.
// veh_motorSndSmooth has the same bounds, so relax them together or not at all.
constinit CVar veh_motorSndLoadSmooth{"veh_motorSndLoadSmooth", "1.0f", 1e-05f, 100.0f, F::kNoArchive};
constinit CVar veh_motorSndSmooth{"veh_motorSndSmooth", "0.8f", 1e-05f, 100.0f, F::kNoArchive};
constinit CVar veh_muddyFallTime{"veh_muddyFallTime", CVarType::Float, "4", F::kNoArchive};
constinit CVar veh_muddyRiseTime{"veh_muddyRiseTime", CVarType::Float, "1.5", F::kNoArchive};
// The four skidding thresholds share the range 0.1 to 100, and the defaults put each low below its
// high: 1 and 30 forward, 8 and 50 sideways. As the ranges are identical, a low can be raised
// above its high without leaving them. Keep the pairs in order when changing defaults, because the
// records do not do it.
constinit CVar veh_skiddingFwdHigh{"veh_skiddingFwdHigh", "30.0f", 0.1f, 100.0f, F::kNoArchive};
constinit CVar veh_skiddingFwdLow{"veh_skiddingFwdLow", "1.0f", 0.1f, 100.0f, F::kNoArchive};
constinit CVar veh_skiddingSideHigh{"veh_skiddingSideHigh", "50.0f", 0.1f, 100.0f, F::kNoArchive};
constinit CVar veh_skiddingSideLow{"veh_skiddingSideLow", "8.0f", 0.1f, 100.0f, F::kNoArchive};
constinit CVar veh_staticDamageCoef{"veh_staticDamageCoef", CVarType::Float, "0.5", F::kArchived};
constinit CVar veh_surroundEffect{"veh_surroundEffect", "1", 0, 1, F::kNoArchive};
constinit CVar veh_suspensionOscillation{"veh_suspensionOscillation", "1", 0, 1, 0};
constinit CVar veh_tireSoundEnable{"veh_tireSoundEnable", "1", 0, 1, F::kNoArchive};
constinit CVar veh_tireSoundFade{"veh_tireSoundFade", "1.0", 0.0f, 30.0f, 0};
constinit CVar veh_weaknessMult{"veh_weaknessMult", "0.95", 0.5f, 2.0f, 0};
constinit CVar veh_wheelEffect{"veh_wheelEffect", CVarType::Int, "1", F::kNoArchive};
constinit CVar veh_wheelEffectMaxRateSpeed{"veh_wheelEffectMaxRateSpeed", CVarType::Float, "60", F::kNoArchive};
constinit CVar veh_wheelScreenEffect{"veh_wheelScreenEffect", "1", 0, 1, F::kNoArchive};
constinit CVar veh_wheelSkiddingSndFade{"veh_wheelSkiddingSndFade", "0.9f", 0.1f, 100.0f, F::kNoArchive};
// The only variable tagged BoardAutorotate, so installing that hook returns 1. The speed is in
// cc_autorotateSpeed, which is tagged None: turning rotation on or off can trigger a callback,
// while a new speed is only seen when it is read.
constinit CVar cc_autorotate{"cc_autorotate", CVarType::Int, "0", F::kNoArchive};
constinit CVar cc_autorotateSpeed{"cc_autorotateSpeed", CVarType::Float, "5.0", F::kNoArchive};
constinit CVar cc_autoZoomSpeed{"cc_autoZoomSpeed", "0.8", 0.0f, 3.0f, F::kNoArchive};
constinit CVar cc_cameraDistanceOffset{"cc_cameraDistanceOffset", CVarType::Float, "0.0", F::kNoArchive};
constinit CVar cc_cameraRotHorizShrink{"cc_cameraRotHorizShrink", CVarType::Float, "5.0", F::kNoArchive};
constinit CVar cc_cameraRotVertShrink{"cc_cameraRotVertShrink", CVarType::Float, "3.0", F::kNoArchive};
constinit CVar cc_cameraScreenOffsetX{"cc_cameraScreenOffsetX", CVarType::Float, "0.0", F::kNoArchive};
constinit CVar cc_cameraScreenOffsetY{"cc_cameraScreenOffsetY", CVarType::Float, "0.0", F::kNoArchive};
constinit CVar cc_cameraScrollShrink{"cc_cameraScrollShrink", CVarType::Float, "75.0", F::kNoArchive};
// The defaults nest: this distance of 60 lies between cc_distanceMin at 20 and cc_distanceMax at
// 70. The same goes for cc_defVertAngle, 0.84 between 0.1 and 1.35. None of these records has
// bounds, so lowering a maximum below the starting value, say cc_distanceMax to 50, leaves the
// default outside the limits.
constinit CVar cc_defDistance{"cc_defDistance", CVarType::Float, "60", F::kNoArchive};
constinit CVar cc_defHorizAngle{"cc_defHorizAngle", CVarType::Float, "0.4", F::kNoArchive};
constinit CVar cc_defPlayerColor{"cc_defPlayerColor", "0", 0, 1, F::kNoArchive};
constinit CVar cc_defVertAngle{"cc_defVertAngle", CVarType::Float, "0.84", F::kNoArchive};
constinit CVar cc_distanceInd{"cc_distanceInd", CVarType::Float, "60", F::kNoArchive};
constinit CVar cc_distanceMax{"cc_distanceMax", CVarType::Float, "70", F::kNoArchive};
constinit CVar cc_distanceMin{"cc_distanceMin", CVarType::Float, "20", F::kNoArchive};
constinit CVar cc_fovFar{"cc_fovFar", CVarType::Float, "1.0", F::kNoArchive};
constinit CVar cc_fovNear{"cc_fovNear", CVarType::Float, "0.8", F::kNoArchive};
constinit CVar cc_ignoreH{"cc_ignoreH", "0", 0, 1, F::kNoArchive};
constinit CVar cc_inverseGamepadV{"cc_inverseGamepadV", "0", 0, 1, F::kArchived};
constinit CVar cc_inverseMouseV{"cc_inverseMouseV", "0", 0, 1, F::kArchived};
// The lower bound is 0.001, so a growth time of zero is outside the range and a rate obtained by
// dividing by it stays finite. The start and maximum speeds, 0.2 and 0.9 by default, have no such
// limits and are not checked against each other here.
constinit CVar cc_keyboardGrowTime{"cc_keyboardGrowTime", "1.5", 0.001f, 3.0f, F::kNoArchive};
constinit CVar cc_keyboardMaxSpeed{"cc_keyboardMaxSpeed", CVarType::Float, "0.9", F::kNoArchive};
constinit CVar cc_keyboardStartSpeed{"cc_keyboardStartSpeed", CVarType::Float, "0.2", F::kNoArchive};
constinit CVar cc_mouseScrollShrink{"cc_mouseScrollShrink", CVarType::Float, "50.0", F::kNoArchive};
constinit CVar cc_mouseScrollSpeed{"cc_mouseScrollSpeed", CVarType::Float, "8.0", F::kNoArchive};
// The sensitivities are signed, from -2 to 2, and the defaults are -1. When the value is used as a
// factor, its sign sets the direction and its size the speed, and 0 stops the movement. Replacing
// the range by a positive one would leave the default outside it and turn the axis around.
constinit CVar cc_mouseSensitivityHorizontal{"cc_mouseSensitivityHorizontal", "-1.0", -2.0f, 2.0f, F::kNoArchive};
constinit CVar cc_mouseSensitivityVertical{"cc_mouseSensitivityVertical", "-1.0", -2.0f, 2.0f, F::kNoArchive};
constinit CVar cc_playerSideChangeSpeed{"cc_playerSideChangeSpeed", CVarType::Float, "3.0", F::kNoArchive};
constinit CVar cc_speedR{"cc_speedR", CVarType::Float, "40", F::kNoArchive};
constinit CVar cc_speedX{"cc_speedX", CVarType::Float, "2.5", F::kNoArchive};
constinit CVar cc_speedZ{"cc_speedZ", CVarType::Float, "1.2", F::kNoArchive};
constinit CVar cc_toggle2d3d{"cc_toggle2d3d", "1", 0, 1, F::kNoArchive};
constinit CVar cc_toggle2d3dSpeed{"cc_toggle2d3dSpeed", CVarType::Float, "5.0", F::kNoArchive};
constinit CVar cc_toggle2d3dWhilePush{"cc_toggle2d3dWhilePush", "0", 0, 1, F::kNoArchive};
constinit CVar cc_togglePlayerSide{"cc_togglePlayerSide", "1", 0, 1, F::kNoArchive};
constinit CVar cc_vertAngleMax{"cc_vertAngleMax", CVarType::Float, "1.35", F::kNoArchive};
constinit CVar cc_vertAngleMin{"cc_vertAngleMin", CVarType::Float, "0.1", F::kNoArchive};
constinit CVar cc_zoomDiscretStartIndex{"cc_zoomDiscretStartIndex", CVarType::Int, "0", F::kNoArchive};
// Tagged BoardZoomMode and the only variable with that tag. cc_zoomDiscretStartIndex next to it is
// tagged None, so a change of the start index on its own does not reach the callback installed for
// the zoom mode.
constinit CVar cc_zoomMode{"cc_zoomMode", "1", 0, 1, F::kNoArchive};
constinit CVar game_baseHitImpulse{"game_baseHitImpulse", CVarType::Float, "200", F::kNoArchive};
constinit CVar game_deathScreenDelay{"game_deathScreenDelay", CVarType::Float, "10.0", F::kArchived};
constinit CVar game_dofWhenAiming{"game_dofWhenAiming", "0", 0, 1, F::kArchived};
constinit CVar game_explosionRingDuration{"game_explosionRingDuration", CVarType::Float, "2.5", F::kArchived};
constinit CVar game_friendlyFire{"game_friendlyFire", CVarType::Int, "0", 0};
constinit CVar game_kickTimeout{"game_kickTimeout", CVarType::Float, "1.5", F::kArchived};
// The type is Float with a default of 1.0, although the name reads like a switch. Fractions such
// as 0.5 are therefore possible values, and a reader that converts to an integer first would turn
// them into 0.
constinit CVar game_linearExplosions{"game_linearExplosions", CVarType::Float, "1.0", F::kNoArchive};
constinit CVar game_mutantChangeTime{"game_mutantChangeTime", CVarType::Float, "1", F::kArchived};
constinit CVar game_playerHarvestRadius{"game_playerHarvestRadius", CVarType::Float, "1.5", F::kArchived};
constinit CVar game_playerParalyzeScale{"game_playerParalyzeScale", CVarType::Float, "0.5", F::kArchived};
constinit CVar game_playerRelaxTimeout{"game_playerRelaxTimeout", CVarType::Float, "10", F::kArchived};
constinit CVar game_playerSlomoScaleRage{"game_playerSlomoScaleRage", CVarType::Float, "1.5", F::kArchived};
constinit CVar game_playerSlomoSwarmIsolate{"game_playerSlomoSwarmIsolate", CVarType::Float, "1.5", F::kArchived};
constinit CVar game_rageOnKillTimeout{"game_rageOnKillTimeout", CVarType::Float, "0.2", F::kArchived};
constinit CVar game_rageOnKillTimeScale{"game_rageOnKillTimeScale", CVarType::Float, "0.1", F::kArchived};
constinit CVar game_respawnOnTrackPenalty{"game_respawnOnTrackPenalty", CVarType::Float, "30", F::kArchived};
constinit CVar game_slideTimeBeforeJump{"game_slideTimeBeforeJump", CVarType::Float, "3.0", F::kArchived};
constinit CVar game_slomoScaleDeath{"game_slomoScaleDeath", CVarType::Float, "0.25", F::kArchived};
constinit CVar game_slomoScaleRage{"game_slomoScaleRage", CVarType::Float, "0.5", F::kArchived};
constinit CVar game_slomoScaleSwarmIsolate{"game_slomoScaleSwarmIsolate", CVarType::Float, "0.5", F::kArchived};
constinit CVar game_stepOnKamikadze{"game_stepOnKamikadze", "1", 0, 1, F::kNoArchive};
constinit CVar game_throwPlayerAnimScale{"game_throwPlayerAnimScale", CVarType::Float, "1.0", F::kArchived};
constinit CVar game_throwPlayerScale{"game_throwPlayerScale", CVarType::Float, "40.0", F::kArchived};
constinit CVar game_timeBeforeRegenerate{"game_timeBeforeRegenerate", CVarType::Float, "1", F::kArchived};
constinit CVar game_timeToHarvest{"game_timeToHarvest", CVarType::Float, "0.7", F::kArchived};
constinit CVar game_timeToLowerWeapon{"game_timeToLowerWeapon", CVarType::Float, "3", F::kArchived};
constinit CVar game_trafficatorGlowDist{"game_trafficatorGlowDist", CVarType::Float, "100", F::kArchived};
constinit CVar game_turretDamageTimeout{"game_turretDamageTimeout", CVarType::Float, "0.5", F::kArchived};
constinit CVar game_vehSpeedUpTimeout{"game_vehSpeedUpTimeout", CVarType::Float, "2", F::kArchived};
constinit CVar game_weaponBlendTime{"game_weaponBlendTime", CVarType::Float, "0.1", F::kArchived};
constinit CVar game_zombieRespawnTimer{"game_zombieRespawnTimer", CVarType::Float, "30", F::kArchived};
constinit CVar sv_careerLevel{"sv_careerLevel", CVarType::String, "", 0};
// The seven sv_chess variables carry kVeto but name no callback in their definitions, unlike the
// kVeto variables from sv_gameMode on. Theirs is supplied later through the ChessServerSetting
// tag, and InstallCVarHook returns 7 for it. Until that call they have only what the record was
// built with.
constinit CVar sv_chessFogOfWar{"sv_chessFogOfWar", CVarType::Int, "0", F::kVeto};
constinit CVar sv_chessGameMapId{"sv_chessGameMapId", CVarType::Int, "0", F::kVeto};
constinit CVar sv_chessGameMode{"sv_chessGameMode", CVarType::Int, "0", F::kVeto};
constinit CVar sv_chessGameTime{"sv_chessGameTime", CVarType::Int, "0", F::kVeto};
constinit CVar sv_chessServerPlayerColor{"sv_chessServerPlayerColor", CVarType::Int, "0", F::kVeto};
constinit CVar sv_chessStartPlacement{"sv_chessStartPlacement", CVarType::Int, "0", F::kVeto};
constinit CVar sv_chessTimerType{"sv_chessTimerType", CVarType::Int, "0", F::kVeto};
constinit CVar sv_dedicated{"sv_dedicated", CVarType::Int, "0", 0};
// The default of 15 is also the top of the 0 to 15 range, so the declared range allows 16 modes
// and starts at the last one. If a mode is added or removed, look at the bound and the default
// together, since a smaller bound alone would leave the default outside.
constinit CVar sv_gameMode{"sv_gameMode", "15", 0, 15, F::kVeto, AcceptCVarChange};
// The bounds have an f suffix here, whereas sv_lapCount just below uses plain integers. Elsewhere
// in the list too, whole-number settings have integer bounds and continuous ones have
// floating-point bounds. Keep to that when editing a range, because the record has no separate
// CVarType argument to state the kind.
constinit CVar sv_knockoutTime{"sv_knockoutTime", "20", 1.0f, 600.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_lapCount{"sv_lapCount", "2", 1, 8, F::kVeto, AcceptCVarChange};
constinit CVar sv_logGameplayStatistic{"sv_logGameplayStatistic", "0", 0, 1, F::kNoArchive};
constinit CVar sv_maxGates{"sv_maxGates", "30", 2, 30, F::kVeto, AcceptCVarChange};
// Eight of the nine score limits share the range 1 to 50000; sv_maxScoreTimeAttack alone runs from
// 10 to 10000. The floors are above zero, so a limit of 0 is not a declared way to switch scoring
// off. Each game mode has a variable of its own, so changing one limit leaves the others as they
// are.
constinit CVar sv_maxScoreCaptureFlag{"sv_maxScoreCaptureFlag", "150", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreChaseFlag{"sv_maxScoreChaseFlag", "100", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreDestruction{"sv_maxScoreDestruction", "150", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreGreed{"sv_maxScoreGreed", "50", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreInsane{"sv_maxScoreInsane", "150", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreJamboree{"sv_maxScoreJamboree", "5", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreMarkGate{"sv_maxScoreMarkGate", "500", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreReturnFlag{"sv_maxScoreReturnFlag", "50", 1.0f, 50000.0f, F::kVeto, AcceptCVarChange};
constinit CVar sv_maxScoreTimeAttack{"sv_maxScoreTimeAttack", "75", 10.0f, 10000.0f, F::kVeto, AcceptCVarChange};
// The form with an explicit type can also take a callback as its last argument. A String has no
// numeric bounds, so the level name is not limited by the record, and AcceptCVarChange does not
// look at it either. Whether such a level exists has to be found out where the name is used.
constinit CVar sv_nextLevel{"sv_nextLevel", CVarType::String, "test_ai", F::kVeto, AcceptCVarChange};
constinit CVar sv_numBots{"sv_numBots", "3", 0, 8, F::kVeto, AcceptCVarChange};
constinit CVar sv_respawnTime{"sv_respawnTime", "3", 0.0f, 10.0f, 0};
constinit CVar sv_splitScreen{"sv_splitScreen", "0", 0, 1, F::kNoArchive};
constinit CVar sv_splitScreenControllerMode{"sv_splitScreenControllerMode", "2", 0, 3, 0};
// The range of 10 to 60 keeps zero out, so an interval computed as one divided by the rate is
// finite: the default of 30 gives about 0.033, and the ends give 0.1 and about 0.017.
constinit CVar sv_updateRate{"sv_updateRate", "30", 10, 60, F::kArchived};
constinit CVar sv_vehicleClass{"sv_vehicleClass", "0", 0, 7, F::kVeto, AcceptCVarChange};
constinit CVar ai_debugActionEvents{"ai_debugActionEvents", CVarType::Int, "0", F::kNoArchive};
constinit CVar ai_debugDistanceForNames{"ai_debugDistanceForNames", "50", 0.0f, 100.0f, F::kNoArchive};
constinit CVar ai_debugDrawDistance{"ai_debugDrawDistance", "100", 0.0f, 1000.0f, F::kNoArchive};
constinit CVar ai_debugHitBoxes{"ai_debugHitBoxes", "0", 0, 1, F::kNoArchive};
constinit CVar ai_debugNav{"ai_debugNav", "0", 0, 1, F::kNoArchive};
constinit CVar ai_debugSentences{"ai_debugSentences", "0", 0, 1, F::kNoArchive};
constinit CVar ai_debugStateThread{"ai_debugStateThread", CVarType::Int, "0", F::kNoArchive};
constinit CVar ai_debugTriangulation{"ai_debugTriangulation", "0", 0, 1, F::kNoArchive};
constinit CVar ai_drawDebugDefName{"ai_drawDebugDefName", "0", 0, 1, F::kNoArchive};
constinit CVar ai_drawDebugInfo{"ai_drawDebugInfo", CVarType::Int, "0", F::kNoArchive};
constinit CVar ai_drawDebugJointsName{"ai_drawDebugJointsName", CVarType::Int, "0", 0};
constinit CVar ai_drawDebugMass{"ai_drawDebugMass", CVarType::Int, "0", 0};
constinit CVar ai_drawDebugScale{"ai_drawDebugScale", CVarType::Float, "0.0", 0};
constinit CVar ai_drawObstacles{"ai_drawObstacles", CVarType::Int, "0", F::kNoArchive};
constinit CVar ai_explosionEnvelopeDist{"ai_explosionEnvelopeDist", CVarType::Float, "0.5", F::kNoArchive};
constinit CVar ai_maxViewDist{"ai_maxViewDist", CVarType::Float, "400.0", F::kArchived};
constinit CVar ai_monsterDistToUpdate{"ai_monsterDistToUpdate", "30.00", 10.0f, 200.0f, 0};
constinit CVar ai_showAiSounds{"ai_showAiSounds", CVarType::Int, "0", F::kNoArchive};
constinit CVar ai_triggerDebugTexSize{"ai_triggerDebugTexSize", CVarType::Float, "1.0", F::kArchived};
constinit CVar ai_triggerDebugTexTransp{"ai_triggerDebugTexTransp", CVarType::Float, "0.15", F::kArchived};
constinit CVar ai_update{"ai_update", "1", 0, 1, F::kNoArchive};
constinit CVar ai_usePathSimplify{"ai_usePathSimplify", "1", 0, 1, F::kNoArchive};
constinit CVar ai_visualizeMoves{"ai_visualizeMoves", "0", 0, 1, F::kNoArchive};
// An upper bound of 2 gives three states, so this is not a plain switch like the ai_visualize
// variables around it. r_splitScreenMode, ph_drawStatic and ph_showProfiler have the same 0 to 2
// range. Testing such a value only for non-zero would treat states 1 and 2 as the same.
constinit CVar ai_visualizeOverlaps{"ai_visualizeOverlaps", "0", 0, 2, F::kNoArchive};
constinit CVar ai_visualizeShots{"ai_visualizeShots", "0", 0, 1, F::kNoArchive};
constinit CVar ai_visualizeSweeps{"ai_visualizeSweeps", "0", 0, 1, F::kNoArchive};
constinit CVar ai_visualizeTraceLines{"ai_visualizeTraceLines", "0", 0, 1, F::kNoArchive};
constinit CVar ai_zombieDebug{"ai_zombieDebug", "0", 0, 1, F::kNoArchive};
constinit CVar ai_zombieThink{"ai_zombieThink", "1", 0, 1, F::kNoArchive};
constinit CVar r_anisoLevel{"r_anisoLevel", CVarType::Int, "16", F::kArchived};
constinit CVar r_brightness{"r_brightness", CVarType::Float, "0.5", F::kArchived};
constinit CVar r_contrast{"r_contrast", CVarType::Float, "0.5", F::kArchived};
// The only variable tagged DebugShading, with r_viewMode likewise alone under ViewMode and
// r_splitScreenMode under SplitScreenMode. A callback for one of these tags serves a single
// variable and could rely on that, so adding a second row with the same tag means checking the
// callback first.
constinit CVar r_debugShading{"r_debugShading", CVarType::Int, "0", 0};
constinit CVar r_depthPassHZ{"r_depthPassHZ", "0", 0, 1, F::kNoArchive};
constinit CVar r_drawDepth{"r_drawDepth", CVarType::Int, "1", 0};
// Shares the ShaderQuality tag with r_shadersQuality, although its name suggests exposure. A
// callback installed for shader quality therefore also runs for this one, and installing the tag
// returns 2. Retagging it would cut it off from that callback.
constinit CVar r_exposureResolveMode{"r_exposureResolveMode", CVarType::Int, "1", 0};
constinit CVar r_forceAniso{"r_forceAniso", CVarType::Int, "1", F::kArchived};
constinit CVar r_fullscreen{"r_fullscreen", CVarType::Int, "1", F::kArchived};
constinit CVar r_gamma{"r_gamma", CVarType::Float, "0.5", F::kArchived};
// Height and width share the range 128 to 16384 and are tagged None, as are r_fullscreen, r_vsync
// and r_msaa. A change to the display size therefore triggers no callback from the table, and the
// two values can be set one after the other without anything acting on a half-changed pair.
constinit CVar r_height{"r_height", "768", 128, 16384, F::kArchived};
constinit CVar r_msaa{"r_msaa", CVarType::Int, "1", F::kArchived};
constinit CVar r_msaaMode{"r_msaaMode", CVarType::String, "4xMSAA", F::kArchived};
// The profile is text, "1.1", and r_psVersion holds the whole number 11 as a separate Int. The
// r_vsProfile and r_vsVersion pair is built the same way. Nothing in the table links a profile to
// its version, so code that changes one has to update the other.
constinit CVar r_psProfile{"r_psProfile", CVarType::String, "1.1", F::kNoArchive};
constinit CVar r_psVersion{"r_psVersion", CVarType::Int, "11", F::kNoArchive};
constinit CVar r_shadersDebug{"r_shadersDebug", CVarType::Int, "0", F::kNoArchive};
constinit CVar r_shadersQuality{"r_shadersQuality", CVarType::Int, "2", F::kArchived};
// One of the seven variables tagged RenderSetting, which are spread over the g_ and r_ groups:
// g_drawDepthTex, g_drawShadows, g_softParticles, r_drawDepth, r_shadersDebug, this one and
// r_showOverdraw. The tag is what forms the group, not the name prefix, so search the table and
// not the names to see what a callback covers.
constinit CVar r_shadowTexResolution{"r_shadowTexResolution", CVarType::Int, "768", F::kArchived};
constinit CVar r_showMemStats{"r_showMemStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar r_showOverdraw{"r_showOverdraw", CVarType::Int, "0", 0};
constinit CVar r_showStats{"r_showStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar r_showStructStats{"r_showStructStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar r_splitScreenMode{"r_splitScreenMode", "0", 0, 2, F::kNoArchive};
constinit CVar r_vendor{"r_vendor", CVarType::String, "", F::kNoArchive};
constinit CVar r_viewMode{"r_viewMode", CVarType::Int, "0", 0};
constinit CVar r_vsProfile{"r_vsProfile", CVarType::String, "1.1", F::kNoArchive};
constinit CVar r_vsVersion{"r_vsVersion", CVarType::Int, "11", F::kNoArchive};
constinit CVar r_vsync{"r_vsync", CVarType::Int, "0", F::kArchived};
constinit CVar r_width{"r_width", "1024", 128, 16384, F::kArchived};
// The three material parameters make up the MaterialParam group and differ in their defaults: 1
// for the first, 0 for the other two. The callback gets the same userData for all three, so it
// finds the parameter's index from the variable pointer and not from userData.
constinit CVar mp_materialParam0{"mp_materialParam0", CVarType::Float, "1.0f", F::kNoArchive};
constinit CVar mp_materialParam1{"mp_materialParam1", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_materialParam2{"mp_materialParam2", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseAimPitch{"mp_poseAimPitch", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseAimYaw{"mp_poseAimYaw", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseDistance{"mp_poseDistance", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseHeadPitch{"mp_poseHeadPitch", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseHeadYaw{"mp_poseHeadYaw", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseHeight{"mp_poseHeight", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseMovePitch{"mp_poseMovePitch", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseMoveRoll{"mp_poseMoveRoll", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseMoveYaw{"mp_poseMoveYaw", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseUser1{"mp_poseUser1", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseUser2{"mp_poseUser2", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseUser3{"mp_poseUser3", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_poseUser4{"mp_poseUser4", CVarType::Float, "0.0f", F::kNoArchive};
// The only mp_ variable with bounds; -180 to 180 covers one full turn in degrees, with both ends
// naming the same direction. Code that adds to the angle has to wrap the result itself: 170 plus
// 20 is 190, which is outside the range and corresponds to -170.
constinit CVar mp_poseWindYaw{"mp_poseWindYaw", "0", -180.0f, 180.0f, 0};
constinit CVar mp_vehFLSusp{"mp_vehFLSusp", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehFRSusp{"mp_vehFRSusp", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehFSuspRot{"mp_vehFSuspRot", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehFSuspTrans{"mp_vehFSuspTrans", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehRLSusp{"mp_vehRLSusp", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehRRSusp{"mp_vehRRSusp", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehRSuspRot{"mp_vehRSuspRot", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehRSuspTrans{"mp_vehRSuspTrans", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar mp_vehSteer{"mp_vehSteer", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar scene_camMoveFrwd{"scene_camMoveFrwd", CVarType::Float, "0", F::kNoArchive};
constinit CVar scene_cubemapFarPlane{"scene_cubemapFarPlane", CVarType::Float, "100.0f", F::kNoArchive};
constinit CVar scene_drawAll{"scene_drawAll", CVarType::Int, "0", F::kNoArchive};
// The default is a lone dash and so not an empty string. A test for emptiness does not recognise
// the default, so code that reads the zone name has to know about the dash.
constinit CVar scene_drawOnlyZone{"scene_drawOnlyZone", CVarType::String, "-", F::kNoArchive};
constinit CVar scene_fixCamera{"scene_fixCamera", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_qtTransparency{"scene_qtTransparency", CVarType::Float, "0", F::kNoArchive};
constinit CVar scene_showBound{"scene_showBound", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showIrradiance{"scene_showIrradiance", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showItems{"scene_showItems", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showLights{"scene_showLights", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showPortals{"scene_showPortals", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showProjectors{"scene_showProjectors", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showQtDepth{"scene_showQtDepth", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showShadowsDebug{"scene_showShadowsDebug", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showSkidmarks{"scene_showSkidmarks", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showStats{"scene_showStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showWrapBorders{"scene_showWrapBorders", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showZoneName{"scene_showZoneName", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_showZones{"scene_showZones", CVarType::Int, "0", F::kNoArchive};
constinit CVar scene_useZones{"scene_useZones", CVarType::Int, "1", F::kNoArchive};
constinit CVar s_dbgReverbFadeTime{"s_dbgReverbFadeTime", CVarType::Float, "0.25", F::kNoArchive};
// Tagged SoundSetting together with the three volumes for effects, music and voice, the master
// volume and the two enable switches, seven in all. s_disableReverb and s_dbgReverbFadeTime are
// tagged None, so a change to those is only noticed when they are read, even though they also
// concern reverb.
constinit CVar s_dbgReverbLevel{"s_dbgReverbLevel", CVarType::Float, "0", F::kNoArchive};
constinit CVar s_debugSoundscapes{"s_debugSoundscapes", "0", 0, 1, F::kNoArchive};
constinit CVar s_disableReverb{"s_disableReverb", "0", 0, 1, F::kArchived};
constinit CVar s_fxVolume{"s_fxVolume", "0.75", 0.0f, 1.0f, F::kArchived};
constinit CVar s_logEmit{"s_logEmit", CVarType::Int, "0", F::kArchived | F::kNoArchive};
// The volumes use the closed range 0 to 1 and default to 0.75. If the master is multiplied with a
// channel volume, the defaults give 0.75 times 0.75, or 0.5625, and the product stays between 0
// and 1 as long as both factors do.
constinit CVar s_masterVolume{"s_masterVolume", "0.75", 0.0f, 1.0f, F::kArchived};
constinit CVar s_musicEnable{"s_musicEnable", "1", 0, 1, F::kArchived};
constinit CVar s_musicVolume{"s_musicVolume", "0.75", 0.0f, 1.0f, F::kArchived};
constinit CVar s_showInfo{"s_showInfo", "0", 0, 1, F::kNoArchive};
constinit CVar s_soundEnable{"s_soundEnable", "1", 0, 1, F::kArchived};
constinit CVar s_updateSoundscapes{"s_updateSoundscapes", "1", 0, 1, F::kNoArchive};
constinit CVar s_voiceoverVolume{"s_voiceoverVolume", "0.75", 0.0f, 1.0f, F::kArchived};
// Has AcceptCVarChange as its callback but kArchived and not kVeto in its mask, so a callback and
// the kVeto flag are set independently of each other. The tag is None, which means InstallCVarHook
// leaves this callback in place.
constinit CVar net_channelType{"net_channelType", "0", 0, 3, F::kArchived, AcceptCVarChange};
constinit CVar net_checkVersion{"net_checkVersion", "0", 0, 1, F::kNoArchive};
constinit CVar net_fakeLag{"net_fakeLag", "0", 0, 500, F::kArchived | F::kNoArchive};
// The range of 1 to 65535 covers the 16-bit port numbers except 0, which on the usual socket
// interfaces asks the system to pick a port. net_locatorPort has the same range and the next
// number, 14268, as its default. The two must differ if both are to be bound on one address with
// the same protocol, and the records do not check that.
constinit CVar net_gamePort{"net_gamePort", "14267", 1, 65535, 0};
constinit CVar net_gatherByteFreq{"net_gatherByteFreq", CVarType::Int, "1", F::kArchived | F::kNoArchive};
constinit CVar net_locatorPort{"net_locatorPort", "14268", 1, 65535, 0};
constinit CVar net_nickname{"net_nickname", CVarType::String, "", 0};
constinit CVar net_password{"net_password", CVarType::String, "", 0};
constinit CVar net_reliableControl{"net_reliableControl", "0", 0, 1, 0};
constinit CVar net_reliableSnapshotTimeout{"net_reliableSnapshotTimeout", "0.5", 0.0f, 5.0f, 0};
constinit CVar net_security{"net_security", CVarType::Int, "0", F::kArchived | F::kNoArchive};
constinit CVar net_showStats{"net_showStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar npc_dbgDormantState{"npc_dbgDormantState", "0", 0, 1, F::kNoArchive};
constinit CVar npc_dbgEnemy{"npc_dbgEnemy", CVarType::Int, "0", F::kNoArchive};
constinit CVar npc_dbgGrenade{"npc_dbgGrenade", "0", 0, 1, F::kNoArchive};
constinit CVar npc_dbgHealth{"npc_dbgHealth", "0", 0, 1, F::kNoArchive};
constinit CVar npc_dbgMovePP{"npc_dbgMovePP", "0", 0, 1, F::kNoArchive};
constinit CVar npc_dbgSquad{"npc_dbgSquad", "0", 0, 1, F::kNoArchive};
constinit CVar npc_drawDebugInfo{"npc_drawDebugInfo", CVarType::Int, "0", F::kNoArchive};
constinit CVar npc_ignoreDormant{"npc_ignoreDormant", "0", 0, 1, F::kNoArchive};
constinit CVar npc_ignoreSounds{"npc_ignoreSounds", "0", 0, 1, F::kNoArchive};
constinit CVar npc_stat{"npc_stat", CVarType::Int, "0", F::kNoArchive};
constinit CVar npc_think{"npc_think", "1", 0, 1, F::kNoArchive};
constinit CVar ph_drawAabb{"ph_drawAabb", "0", 0, 1, F::kNoArchive};
constinit CVar ph_drawBroadphase{"ph_drawBroadphase", "0", 0, 1, F::kNoArchive};
constinit CVar ph_drawContacts{"ph_drawContacts", "0", 0, 1, F::kNoArchive};
constinit CVar ph_drawControllers{"ph_drawControllers", "0", 0, 1, F::kNoArchive};
constinit CVar ph_drawDynamic{"ph_drawDynamic", "0", 0, 1, F::kNoArchive};
constinit CVar ph_drawOverlaped{"ph_drawOverlaped", "0", 0, 1, F::kNoArchive};
constinit CVar ph_drawStatic{"ph_drawStatic", "0", 0, 2, F::kNoArchive};
constinit CVar ph_drawStaticSlope{"ph_drawStaticSlope", "0", 0, 1, F::kNoArchive};
constinit CVar ph_showProfiler{"ph_showProfiler", "0", 0, 2, F::kNoArchive};
constinit CVar ph_showStats{"ph_showStats", "0", 0, 1, F::kNoArchive};
constinit CVar ph_visualizeZbEnable{"ph_visualizeZbEnable", "1", 0, 1, F::kNoArchive};
constinit CVar dbg_alwaysFatality{"dbg_alwaysFatality", "0", 0, 1, F::kNoArchive};
constinit CVar dbg_alwaysGib{"dbg_alwaysGib", "0", 0, 1, F::kNoArchive};
constinit CVar dbg_forceReloadDefs{"dbg_forceReloadDefs", "0", 0, 1, F::kNoArchive};
constinit CVar dbg_forceReloadModels{"dbg_forceReloadModels", "0", 0, 1, F::kNoArchive};
constinit CVar dbg_logMemory{"dbg_logMemory", CVarType::Int, "1", F::kNoArchive};
constinit CVar dbg_obstaclePhysics{"dbg_obstaclePhysics", "1", 0, 1, F::kNoArchive};
constinit CVar dbg_pickerOnlyPhys{"dbg_pickerOnlyPhys", "0", 0, 1, F::kNoArchive};
constinit CVar dbg_speedBalanceForce{"dbg_speedBalanceForce", CVarType::Float, "50000", F::kNoArchive};
constinit CVar dbg_tornado{"dbg_tornado", CVarType::Int, "0", F::kNoArchive};
// All eight adjuster_ variables carry both kArchived and kNoArchive, and the grapher_ and
// selector_ groups do the same. Treat the mask as a property of the group: giving a single member
// a different one would make it behave differently from its siblings wherever the flags are
// tested.
constinit CVar adjuster_baseColor{"adjuster_baseColor", CVarType::Color, "0 0 0 200", F::kArchived | F::kNoArchive};
constinit CVar adjuster_enable{"adjuster_enable", CVarType::Int, "0", F::kArchived | F::kNoArchive};
constinit CVar adjuster_height{"adjuster_height", CVarType::Float, "10", F::kArchived | F::kNoArchive};
constinit CVar adjuster_rightOffset{"adjuster_rightOffset", CVarType::Float, "50", F::kArchived | F::kNoArchive};
constinit CVar adjuster_settings{"adjuster_settings", CVarType::String, "", F::kArchived | F::kNoArchive};
constinit CVar adjuster_substrateTrans{"adjuster_substrateTrans", CVarType::Float, "0.3", F::kArchived | F::kNoArchive};
constinit CVar adjuster_topOffset{"adjuster_topOffset", CVarType::Float, "10", F::kArchived | F::kNoArchive};
constinit CVar adjuster_width{"adjuster_width", CVarType::Float, "100", F::kArchived | F::kNoArchive};
constinit CVar ui_dblClickTimeOut{"ui_dblClickTimeOut", CVarType::Float, "0.3f", F::kArchived};
constinit CVar ui_enableStatus{"ui_enableStatus", CVarType::Int, "4", 0};
constinit CVar ui_joy{"ui_joy", CVarType::Int, "2", 0};
// The doubled backslash is a C++ escape; the stored path has one backslash between folder and
// file. The path is relative and uses the Windows separator, so code that opens it on another
// platform has to convert the separator first.
constinit CVar ui_pathToSysUiResources{"ui_pathToSysUiResources", CVarType::String, "UI\\SysUiResources.txt", F::kArchived};
constinit CVar ui_pathToUiBase{"ui_pathToUiBase", CVarType::String, "UI\\Scripts\\UiBase.lua", F::kArchived};
constinit CVar ui_pathToUiResources{"ui_pathToUiResources", CVarType::String, "UI\\UiResources.txt", F::kArchived};
constinit CVar ui_tooltipDelay{"ui_tooltipDelay", CVarType::Float, "0.5", F::kArchived};
constinit CVar ui_tooltipLifeTime{"ui_tooltipLifeTime", CVarType::Float, "3.0", F::kArchived};
constinit CVar anim_dbgAttachEntity{"anim_dbgAttachEntity", CVarType::Int, "-1", F::kArchived | F::kNoArchive};
constinit CVar anim_dbgBaseColor{"anim_dbgBaseColor", CVarType::Color, "0 0 0 200", F::kNoArchive};
constinit CVar anim_dbgBottomOffset{"anim_dbgBottomOffset", CVarType::Float, "50", F::kNoArchive};
constinit CVar anim_dbgVelocity{"anim_dbgVelocity", "1", 0, 1, F::kNoArchive};
constinit CVar anim_dbgWidth{"anim_dbgWidth", CVarType::Float, "100", F::kNoArchive};
constinit CVar anim_paramValue{"anim_paramValue", CVarType::Float, "0.0f", F::kNoArchive};
constinit CVar anim_sequencerInheritDef{"anim_sequencerInheritDef", CVarType::String, "", F::kNoArchive};
constinit CVar char_cameraSmothInert{"char_cameraSmothInert", CVarType::Float, "4.0", F::kNoArchive};
constinit CVar char_drawCC{"char_drawCC", "0", 0, 1, F::kNoArchive};
constinit CVar char_drawFrustum{"char_drawFrustum", "0", 0, 1, F::kNoArchive};
constinit CVar char_gravityMul{"char_gravityMul", CVarType::Float, "1.5", F::kNoArchive};
constinit CVar char_headAimSpeed{"char_headAimSpeed", CVarType::Float, "8.0", F::kNoArchive};
constinit CVar char_skinWidth{"char_skinWidth", CVarType::Float, "0.15", F::kNoArchive};
constinit CVar char_stepOffsetTerm{"char_stepOffsetTerm", CVarType::Float, "1.0", F::kNoArchive};
constinit CVar chess_animSet{"chess_animSet", CVarType::Int, "0", F::kNoArchive};
constinit CVar chess_classicSet{"chess_classicSet", CVarType::Int, "0", F::kNoArchive};
constinit CVar chess_draw{"chess_draw", "0", 0, 1, F::kNoArchive};
constinit CVar chess_flatSet{"chess_flatSet", CVarType::Int, "0", F::kNoArchive};
constinit CVar chess_showErrorLog{"chess_showErrorLog", "1", 0, 1, F::kNoArchive};
constinit CVar chess_showLog{"chess_showLog", "1", 0, 1, F::kNoArchive};
constinit CVar chess_useThreading{"chess_useThreading", "1", 0, 1, F::kNoArchive};
constinit CVar grapher_align{"grapher_align", CVarType::Int, "0", F::kArchived | F::kNoArchive};
constinit CVar grapher_enable{"grapher_enable", CVarType::Int, "0", F::kArchived | F::kNoArchive};
constinit CVar grapher_height{"grapher_height", CVarType::Float, "0.95", F::kArchived | F::kNoArchive};
constinit CVar grapher_scaleLegend{"grapher_scaleLegend", CVarType::Float, "50.0f", F::kArchived | F::kNoArchive};
constinit CVar grapher_settings{"grapher_settings", CVarType::String, "0", F::kArchived | F::kNoArchive};
constinit CVar grapher_width{"grapher_width", CVarType::Float, "0.95", F::kArchived | F::kNoArchive};
// The mask is 0 and the range 0 to 1, as for timer_sysPause and timer_uiPause. The two pauses are
// separate switches, so time can be held for either reason, and clearing one does not clear the
// other.
constinit CVar timer_avoidFrameClamp{"timer_avoidFrameClamp", "0", 0, 1, 0};
constinit CVar timer_fixedstep{"timer_fixedstep", CVarType::Int, "0", F::kArchived};
// The range starts at 0, so a fixed step of zero is allowed and code that divides by the step has
// to handle it. Read as seconds, the default of 0.04 is 25 steps per second, and the upper bound
// of 0.1 is 10. timer_fixedstep is a separate Int, so setting a value here does not change that
// one.
constinit CVar timer_fixedvalue{"timer_fixedvalue", "0.04", 0.0f, 0.1f, F::kArchived};
constinit CVar timer_sysPause{"timer_sysPause", "0", 0, 1, 0};
// Zero is within the range, which makes a standstill possible through the scale alone, without the
// pause variables. The ceiling is 1000, so a frame of 0.04 could grow to 40 when multiplied; code
// that uses scaled time should not assume small steps.
constinit CVar timer_timeScale{"timer_timeScale", "1.00", 0.0f, 1000.0f, 0};
constinit CVar timer_uiPause{"timer_uiPause", "0", 0, 1, 0};
constinit CVar dummyMenu{"dummyMenu", "0", 0, 1, 0};
constinit CVar fadeInColor{"fadeInColor", CVarType::Color, "0 0 0 0", F::kNoArchive};
constinit CVar fadeOutColor{"fadeOutColor", CVarType::Color, "255 255 255 255", F::kNoArchive};
constinit CVar isFadeShow{"isFadeShow", "1", 0, 1, F::kNoArchive};
constinit CVar lowViolence{"lowViolence", "0", 0, 1, F::kArchived};
constinit CVar ed_levelSX{"ed_levelSX", CVarType::Float, "0", 0};
constinit CVar ed_levelSZ{"ed_levelSZ", CVarType::Float, "0", 0};
constinit CVar ed_levelX0{"ed_levelX0", CVarType::Float, "0", 0};
constinit CVar ed_levelZ0{"ed_levelZ0", CVarType::Float, "0", 0};
constinit CVar ed_safeFrame{"ed_safeFrame", "0", 0, 1, F::kNoArchive};
constinit CVar pe_bloom{"pe_bloom", CVarType::Int, "1", F::kArchived};
constinit CVar pe_colRemap{"pe_colRemap", CVarType::Int, "1", 0};
constinit CVar pe_heatHaze{"pe_heatHaze", CVarType::Int, "1", F::kArchived};
constinit CVar pe_heatHazeInt{"pe_heatHazeInt", CVarType::Int, "0", F::kNoArchive};
constinit CVar pe_vignette{"pe_vignette", CVarType::Int, "0", 0};
// This mask joins kNoArchive with kVeto, which shows that kVeto too is a bit to be combined with
// others. Code that compares the whole mask with a single flag would miss this record; test the
// bit instead.
constinit CVar test_controllPrediction{"test_controllPrediction", CVarType::Int, "1", F::kNoArchive | F::kVeto};
constinit CVar test_gameplaysTime{"test_gameplaysTime", CVarType::Float, "600.0", 0};
constinit CVar test_playerDeath{"test_playerDeath", CVarType::Int, "3", F::kNoArchive};
constinit CVar test_playerParalyzeOnlyRun{"test_playerParalyzeOnlyRun", CVarType::Int, "1", F::kNoArchive};
constinit CVar test_surgeonRotAndAttack{"test_surgeonRotAndAttack", CVarType::Int, "1", F::kNoArchive};
constinit CVar cinematics_debug{"cinematics_debug", "0", 0, 1, F::kNoArchive};
constinit CVar cinematics_ignore{"cinematics_ignore", "0", 0, 1, F::kArchived};
constinit CVar cinematics_noSounds{"cinematics_noSounds", "0", 0, 1, F::kNoArchive};
constinit CVar cinematics_subtitles{"cinematics_subtitles", "1", 0, 1, F::kArchived};
constinit CVar joy_deadZone{"joy_deadZone", "250", 0, 10000, F::kArchived};
constinit CVar joy_saturation{"joy_saturation", "9500", 0, 10000, F::kArchived};
constinit CVar joy_sensitive{"joy_sensitive", CVarType::Float, "1.5f", F::kArchived};
constinit CVar joy_showState{"joy_showState", "0", 0, 1, F::kNoArchive};
constinit CVar mover_debug{"mover_debug", "0", 0, 1, F::kNoArchive};
constinit CVar mover_pushableMassScale{"mover_pushableMassScale", CVarType::Float, "0.85", F::kNoArchive};
constinit CVar mover_useOverlaps{"mover_useOverlaps", "1", 0, 1, F::kNoArchive};
constinit CVar mover_useRaycasts{"mover_useRaycasts", "1", 0, 1, F::kNoArchive};
constinit CVar road_bboxTest{"road_bboxTest", "1", 0, 1, F::kNoArchive};
constinit CVar road_draw{"road_draw", CVarType::Int, "0", F::kNoArchive};
constinit CVar road_drawBox{"road_drawBox", "0", 0, 1, F::kNoArchive};
// The floor is 0.0001, so the factor can become very small but not zero. track_rotSegmentReduce, a
// similar variable, has a floor of 0 and a default of 0.5. Code shared by the two has to accept a
// zero from the track variable even though the road variable excludes it.
constinit CVar road_rotSegmentReduce{"road_rotSegmentReduce", "0.8", 0.0001f, 1.0f, F::kNoArchive};
constinit CVar selector_baseColor{"selector_baseColor", CVarType::Color, "0 0 0 200", F::kArchived | F::kNoArchive};
constinit CVar selector_leftOffset{"selector_leftOffset", CVarType::Float, "40", F::kArchived | F::kNoArchive};
constinit CVar selector_substrateTrans{"selector_substrateTrans", CVarType::Float, "0.3", F::kArchived | F::kNoArchive};
constinit CVar selector_topOffset{"selector_topOffset", CVarType::Float, "10", F::kArchived | F::kNoArchive};
constinit CVar wg_autoRebuild{"wg_autoRebuild", "1", 0, 1, F::kNoArchive};
constinit CVar wg_draw{"wg_draw", CVarType::Int, "0", F::kNoArchive};
constinit CVar wg_hullType{"wg_hullType", "0", 0, 6, F::kNoArchive};
constinit CVar wg_testRouteType{"wg_testRouteType", CVarType::Int, "0", F::kNoArchive};
constinit CVar xinput_leftStickSence{"xinput_leftStickSence", CVarType::Float, "500", F::kNoArchive};
constinit CVar xinput_rightStickSence{"xinput_rightStickSence", CVarType::Float, "1000", F::kNoArchive};
constinit CVar xinput_sensitive{"xinput_sensitive", CVarType::Float, "2.0f", F::kArchived};
constinit CVar xinput_swapSticks{"xinput_swapSticks", "0", 0, 1, F::kNoArchive};
constinit CVar con_drawNotify{"con_drawNotify", CVarType::Int, "0", 0};
constinit CVar con_notifyTime{"con_notifyTime", "3.0", 0.0f, 1000.0f, 0};
// The range of 0.1 to 1.0 suits a fraction: the default of 0.4 is two fifths, and the floor keeps
// the size from shrinking to nothing. On a height of 768 the default would give about 307 and the
// smallest value about 77.
constinit CVar con_screenSize{"con_screenSize", "0.4", 0.1f, 1.0f, F::kArchived};
constinit CVar mem_showStats{"mem_showStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar mem_showTags{"mem_showTags", CVarType::Int, "0", F::kNoArchive};
constinit CVar mem_showTexMemTags{"mem_showTexMemTags", CVarType::Int, "0", F::kNoArchive};
constinit CVar mouse_aimSensitiveFactor{"mouse_aimSensitiveFactor", "1.0", 0.0f, 10.0f, F::kArchived};
// The default of 0.005 lies very close to the bottom of the 0 to 10 range, a 2000th of the
// maximum. An interface that spreads the range evenly would put nearly all useful values at one
// end. The two factors beside it default to 1, so multiplying by them leaves this value unchanged.
constinit CVar mouse_sensitivity{"mouse_sensitivity", "0.005", 0.0f, 10.0f, F::kArchived};
constinit CVar mouse_swarmIsolateSensitiveFactor{"mouse_swarmIsolateSensitiveFactor", "1.0", 0.0f, 10.0f, F::kArchived};
constinit CVar nav_autoGenerate{"nav_autoGenerate", CVarType::Int, "1", F::kArchived | F::kNoArchive};
constinit CVar nav_draw{"nav_draw", CVarType::Int, "0", F::kNoArchive};
constinit CVar cell_sensitive{"cell_sensitive", CVarType::Float, "2.0f", F::kArchived};
constinit CVar file_logAccess{"file_logAccess", CVarType::Int, "0", F::kNoArchive};
constinit CVar flares_inertness{"flares_inertness", CVarType::Float, "10.0f", 0};
constinit CVar ik_leg{"ik_leg", CVarType::Int, "0", F::kNoArchive};
constinit CVar jiggle_dbgAxis{"jiggle_dbgAxis", CVarType::Float, "0", F::kNoArchive};
constinit CVar m_filter{"m_filter", "1", 0, 1, F::kNoArchive};
// Combines kMarker with kArchived, whereas the three cl_ variables with kMarker have it alone.
// Code that picks out records by kMarker has to test the bit and not compare the whole mask, or it
// would skip this one.
constinit CVar profile_name{"profile_name", CVarType::String, "", F::kMarker | F::kArchived};
constinit CVar script_showStats{"script_showStats", CVarType::Int, "0", F::kNoArchive};
constinit CVar thread_sampler{"thread_sampler", "0", 0, 1, F::kArchived | F::kNoArchive};
// Names OnTmEnableChanged in its definition, so the callback belongs to the record from the start.
// Its row in the table is tagged None, and because InstallCVarHook refuses that tag, no group
// installation replaces the callback. Giving the row another tag would expose it to being
// overwritten.
constinit CVar tm_enable{"tm_enable", "1", 0, 1, F::kNoArchive, OnTmEnableChanged};
constinit CVar track_rotSegmentReduce{"track_rotSegmentReduce", "0.5", 0.0f, 1.0f, F::kNoArchive};
constinit CVar wrap_enable{"wrap_enable", CVarType::Int, "0", F::kNoArchive};
// clang-format on

}  // namespace cvars

namespace {

// One row of the table that pairs a variable with its hook tag. There are 607 definitions and 607
// rows in the same order, one for each variable. To add a variable, write its definition and one
// row: without the row it is not linked here and not found by tag, and a second row would link,
// count and notify it twice. The rows hold only addresses and constants, so the table is ready
// before any static constructor runs.
struct StaticCVarEntry {
    // Address of one of the global records above. Each row takes it from a named object, so it is
    // not null, and the loops dereference it without a check. The row does not own the record. The
    // pointer is not const because linking and installing a callback both work on the record, even
    // though the row itself is constant.
    CVar* variable;
    // Group the variable belongs to, fixed at compile time. None means that no group callback
    // applies; it does not mean that the variable has no callback, since 17 records name
    // AcceptCVarChange and tm_enable names its own.
    CVarHook hook;
};

// clang-format off
const StaticCVarEntry kTable[] = {
    {&cvars::g_ambientColor, CVarHook::None},
    {&cvars::g_backColor, CVarHook::None},
    {&cvars::g_blobSize, CVarHook::None},
    {&cvars::g_blobTime, CVarHook::None},
    {&cvars::g_cubemapResolution, CVarHook::None},
    {&cvars::g_diffuseColor, CVarHook::None},
    {&cvars::g_drawBeams, CVarHook::None},
    {&cvars::g_drawCubemap, CVarHook::None},
    {&cvars::g_drawDecals, CVarHook::None},
    {&cvars::g_drawDepthTex, CVarHook::RenderSetting},
    {&cvars::g_drawDynamic, CVarHook::None},
    {&cvars::g_drawEffects, CVarHook::None},
    {&cvars::g_drawFlares, CVarHook::None},
    {&cvars::g_drawGrass, CVarHook::None},
    {&cvars::g_drawLandscape, CVarHook::None},
    {&cvars::g_drawPostEffects, CVarHook::None},
    {&cvars::g_drawProjectors, CVarHook::None},
    {&cvars::g_drawShadows, CVarHook::RenderSetting},
    {&cvars::g_drawSky, CVarHook::None},
    {&cvars::g_drawStatic, CVarHook::None},
    {&cvars::g_drawStaticGeom, CVarHook::None},
    {&cvars::g_drawTrails, CVarHook::None},
    {&cvars::g_exposure, CVarHook::None},
    {&cvars::g_exposureAdaptationSpeed, CVarHook::None},
    {&cvars::g_exposureAuto, CVarHook::None},
    {&cvars::g_exposureScale, CVarHook::None},
    {&cvars::g_falloffDetailDist, CVarHook::None},
    {&cvars::g_falloffStartDist, CVarHook::None},
    {&cvars::g_fogBlendTime, CVarHook::None},
    {&cvars::g_fogColor, CVarHook::None},
    {&cvars::g_fogFarDist, CVarHook::None},
    {&cvars::g_fogNearDist, CVarHook::None},
    {&cvars::g_fogPower, CVarHook::None},
    {&cvars::g_fogThreshold, CVarHook::None},
    {&cvars::g_grassFalloffSoftness, CVarHook::None},
    {&cvars::g_grassMaxDistance, CVarHook::None},
    {&cvars::g_lightDir, CVarHook::None},
    {&cvars::g_lightDirVert, CVarHook::None},
    {&cvars::g_lightFromCamera, CVarHook::None},
    {&cvars::g_previewCubemapTex, CVarHook::None},
    {&cvars::g_previewDepthTex, CVarHook::None},
    {&cvars::g_previewHeathazeTex, CVarHook::None},
    {&cvars::g_previewReflectionTex, CVarHook::None},
    {&cvars::g_previewShadowTex, CVarHook::None},
    {&cvars::g_previewTexSize, CVarHook::None},
    {&cvars::g_previewTexTransp, CVarHook::None},
    {&cvars::g_shadowDistance, CVarHook::None},
    {&cvars::g_shadowMaxHeight, CVarHook::None},
    {&cvars::g_showCameras, CVarHook::None},
    {&cvars::g_showCrosshair, CVarHook::None},
    {&cvars::g_showDecalsStats, CVarHook::None},
    {&cvars::g_showFpsStats, CVarHook::None},
    {&cvars::g_showGrassStats, CVarHook::None},
    {&cvars::g_showGrid, CVarHook::None},
    {&cvars::g_showHistogram, CVarHook::None},
    {&cvars::g_showParticlesStats, CVarHook::None},
    {&cvars::g_showProfilers, CVarHook::None},
    {&cvars::g_showProfilersThreshold, CVarHook::None},
    {&cvars::g_showSmallAxis, CVarHook::None},
    {&cvars::g_showViewStats, CVarHook::None},
    {&cvars::g_softParticles, CVarHook::RenderSetting},
    {&cvars::g_specularColor, CVarHook::None},
    {&cvars::g_sunFlareAngle, CVarHook::SunFlare},
    {&cvars::g_sunFlareColor, CVarHook::SunFlare},
    {&cvars::g_sunFlareOccl, CVarHook::SunFlare},
    {&cvars::g_sunFlareSize, CVarHook::SunFlare},
    {&cvars::g_wireframe, CVarHook::None},
    {&cvars::cam_blendTime, CVarHook::None},
    {&cvars::cam_cabinInert, CVarHook::None},
    {&cvars::cam_cabinRelative, CVarHook::None},
    {&cvars::cam_cabinSteerTerm, CVarHook::None},
    {&cvars::cam_charAimFovAdd, CVarHook::None},
    {&cvars::cam_charAltMode, CVarHook::None},
    {&cvars::cam_charDeathInert, CVarHook::None},
    {&cvars::cam_charDist, CVarHook::None},
    {&cvars::cam_charDistInert, CVarHook::None},
    {&cvars::cam_charFixedPos, CVarHook::None},
    {&cvars::cam_charFovInert, CVarHook::None},
    {&cvars::cam_charHorOffs, CVarHook::None},
    {&cvars::cam_charMinHorOffs, CVarHook::None},
    {&cvars::cam_charMovingFovAdd, CVarHook::None},
    {&cvars::cam_charSwarmIsolateFovAdd, CVarHook::None},
    {&cvars::cam_charVertAngDown, CVarHook::None},
    {&cvars::cam_charVertAngUp, CVarHook::None},
    {&cvars::cam_charVertOffs, CVarHook::None},
    {&cvars::cam_collide, CVarHook::None},
    {&cvars::cam_collideOnlyStatic, CVarHook::None},
    {&cvars::cam_farPlane, CVarHook::None},
    {&cvars::cam_fastScale, CVarHook::None},
    {&cvars::cam_fixedUp, CVarHook::None},
    {&cvars::cam_fovInit, CVarHook::None},
    {&cvars::cam_fpsFovInit, CVarHook::None},
    {&cvars::cam_ignoreShakeData, CVarHook::None},
    {&cvars::cam_mode, CVarHook::None},
    {&cvars::cam_nearPlane, CVarHook::None},
    {&cvars::cam_orbitFixEntityAngle, CVarHook::None},
    {&cvars::cam_orbitFollowEntity, CVarHook::None},
    {&cvars::cam_orthoScaleFactor, CVarHook::None},
    {&cvars::cam_orthoViewAngle, CVarHook::None},
    {&cvars::cam_presets, CVarHook::None},
    {&cvars::cam_qteAimOffset, CVarHook::None},
    {&cvars::cam_qteInert, CVarHook::None},
    {&cvars::cam_qtePos, CVarHook::None},
    {&cvars::cam_relativeTurretCamera, CVarHook::None},
    {&cvars::cam_rrFov, CVarHook::None},
    {&cvars::cam_rrPos, CVarHook::None},
    {&cvars::cam_speed, CVarHook::None},
    {&cvars::cam_vehAimOffsetX, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehAimOffsetY, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehAimOffsetZ, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehAttachToAxle, CVarHook::None},
    {&cvars::cam_vehBack, CVarHook::None},
    {&cvars::cam_vehDist, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehDrawAimPoint, CVarHook::None},
    {&cvars::cam_vehFixedPos, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehFovInert, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehFovInit, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehFovMinSpeed, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehFovScale, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehFovSplitScreenMult1, CVarHook::None},
    {&cvars::cam_vehFovSplitScreenMult2, CVarHook::None},
    {&cvars::cam_vehPitch, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehPosOffsetX, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehPosOffsetY, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehPosOffsetZ, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehPreset, CVarHook::VehicleCameraPreset},
    {&cvars::cam_vehRoll, CVarHook::VehicleCameraSetting},
    {&cvars::cam_vehYawInert, CVarHook::None},
    {&cvars::cl_bob, CVarHook::None},
    {&cvars::cl_bobangle, CVarHook::None},
    {&cvars::cl_bobcycle, CVarHook::None},
    {&cvars::cl_bobup, CVarHook::None},
    {&cvars::cl_debugCameraBlend, CVarHook::None},
    {&cvars::cl_debugDamage, CVarHook::None},
    {&cvars::cl_debugExplosions, CVarHook::None},
    {&cvars::cl_debugGibs, CVarHook::None},
    {&cvars::cl_debugHitTarget, CVarHook::None},
    {&cvars::cl_debugMelee, CVarHook::None},
    {&cvars::cl_debugQte, CVarHook::None},
    {&cvars::cl_debugSlideshow, CVarHook::None},
    {&cvars::cl_debugUse, CVarHook::None},
    {&cvars::cl_debugVideoPlayback, CVarHook::None},
    {&cvars::cl_desktopHeight, CVarHook::None},
    {&cvars::cl_desktopWidth, CVarHook::None},
    {&cvars::cl_dialogsReadSpeed, CVarHook::None},
    {&cvars::cl_drawGameplayInfo, CVarHook::None},
    {&cvars::cl_explosionLightPattern, CVarHook::None},
    {&cvars::cl_gateGreenColor, CVarHook::None},
    {&cvars::cl_gateOffColor, CVarHook::None},
    {&cvars::cl_gateRedColor, CVarHook::None},
    {&cvars::cl_gateYellowColor, CVarHook::None},
    {&cvars::cl_gpsArrow, CVarHook::None},
    {&cvars::cl_gpsArrowAngle, CVarHook::None},
    {&cvars::cl_gpsArrowPos, CVarHook::None},
    {&cvars::cl_gpsArrowRotSpeed, CVarHook::None},
    {&cvars::cl_grenadeLightColor, CVarHook::None},
    {&cvars::cl_headSpeechProbability, CVarHook::None},
    {&cvars::cl_inactiveUpdate, CVarHook::None},
    {&cvars::cl_interp, CVarHook::None},
    {&cvars::cl_interpolate, CVarHook::None},
    {&cvars::cl_inverseY, CVarHook::None},
    {&cvars::cl_lastLanguage, CVarHook::None},
    {&cvars::cl_levelName, CVarHook::None},
    {&cvars::cl_maximapMode, CVarHook::MaximapMode},
    {&cvars::cl_maximapMode_1, CVarHook::MaximapMode},
    {&cvars::cl_minimapOrientation, CVarHook::MinimapOrientation},
    {&cvars::cl_minimapOrientation_1, CVarHook::MinimapOrientation},
    {&cvars::cl_muzzleFlash, CVarHook::None},
    {&cvars::cl_muzzleFlashColor, CVarHook::None},
    {&cvars::cl_openExceptionFolder, CVarHook::None},
    {&cvars::cl_physicsUpdate, CVarHook::None},
    {&cvars::cl_rumble, CVarHook::None},
    {&cvars::cl_shieldLightColor, CVarHook::None},
    {&cvars::cl_showGameMaterial, CVarHook::None},
    {&cvars::cl_showHud, CVarHook::None},
    {&cvars::cl_showLoadingScreen, CVarHook::None},
    {&cvars::cl_showMainMenu, CVarHook::None},
    {&cvars::cl_showNickNames, CVarHook::None},
    {&cvars::cl_showTraceStats, CVarHook::None},
    {&cvars::cl_skipStartupLogos, CVarHook::None},
    {&cvars::veh_aiDebug, CVarHook::None},
    {&cvars::veh_aiFriction, CVarHook::None},
    {&cvars::veh_aiPreferredDirMult, CVarHook::None},
    {&cvars::veh_aiThink, CVarHook::None},
    {&cvars::veh_areaEffectSpeed, CVarHook::None},
    {&cvars::veh_bloodSkidmarksTime, CVarHook::None},
    {&cvars::veh_brakeSquealSndFade, CVarHook::None},
    {&cvars::veh_cantedTimeout, CVarHook::None},
    {&cvars::veh_criticalSpeedMax, CVarHook::None},
    {&cvars::veh_criticalSpeedMin, CVarHook::None},
    {&cvars::veh_damageDebug, CVarHook::None},
    {&cvars::veh_dbgData, CVarHook::None},
    {&cvars::veh_dbgParts, CVarHook::None},
    {&cvars::veh_dbgVisual, CVarHook::None},
    {&cvars::veh_dbgWheelContacts, CVarHook::None},
    {&cvars::veh_disableMotorSnd, CVarHook::None},
    {&cvars::veh_drenchFallTime, CVarHook::None},
    {&cvars::veh_drenchRiseTime, CVarHook::None},
    {&cvars::veh_dustRiseTime, CVarHook::None},
    {&cvars::veh_followEffectBlendTime, CVarHook::None},
    {&cvars::veh_handbrakeTorque, CVarHook::None},
    {&cvars::veh_infiniteBoost, CVarHook::None},
    {&cvars::veh_maxDamageSpeed, CVarHook::None},
    {&cvars::veh_maxDamageVal, CVarHook::None},
    {&cvars::veh_maxVelChangeSpeed, CVarHook::None},
    {&cvars::veh_minDamageSpeed, CVarHook::None},
    {&cvars::veh_minDamageVal, CVarHook::None},
    {&cvars::veh_motorSndEnable, CVarHook::None},
    {&cvars::veh_motorSndLoadSmooth, CVarHook::None},
    {&cvars::veh_motorSndSmooth, CVarHook::None},
    {&cvars::veh_muddyFallTime, CVarHook::None},
    {&cvars::veh_muddyRiseTime, CVarHook::None},
    {&cvars::veh_skiddingFwdHigh, CVarHook::None},
    {&cvars::veh_skiddingFwdLow, CVarHook::None},
    {&cvars::veh_skiddingSideHigh, CVarHook::None},
    {&cvars::veh_skiddingSideLow, CVarHook::None},
    {&cvars::veh_staticDamageCoef, CVarHook::None},
    {&cvars::veh_surroundEffect, CVarHook::None},
    {&cvars::veh_suspensionOscillation, CVarHook::None},
    {&cvars::veh_tireSoundEnable, CVarHook::None},
    {&cvars::veh_tireSoundFade, CVarHook::None},
    {&cvars::veh_weaknessMult, CVarHook::None},
    {&cvars::veh_wheelEffect, CVarHook::None},
    {&cvars::veh_wheelEffectMaxRateSpeed, CVarHook::None},
    {&cvars::veh_wheelScreenEffect, CVarHook::None},
    {&cvars::veh_wheelSkiddingSndFade, CVarHook::None},
    {&cvars::cc_autorotate, CVarHook::BoardAutorotate},
    {&cvars::cc_autorotateSpeed, CVarHook::None},
    {&cvars::cc_autoZoomSpeed, CVarHook::None},
    {&cvars::cc_cameraDistanceOffset, CVarHook::None},
    {&cvars::cc_cameraRotHorizShrink, CVarHook::None},
    {&cvars::cc_cameraRotVertShrink, CVarHook::None},
    {&cvars::cc_cameraScreenOffsetX, CVarHook::None},
    {&cvars::cc_cameraScreenOffsetY, CVarHook::None},
    {&cvars::cc_cameraScrollShrink, CVarHook::None},
    {&cvars::cc_defDistance, CVarHook::None},
    {&cvars::cc_defHorizAngle, CVarHook::None},
    {&cvars::cc_defPlayerColor, CVarHook::None},
    {&cvars::cc_defVertAngle, CVarHook::None},
    {&cvars::cc_distanceInd, CVarHook::None},
    {&cvars::cc_distanceMax, CVarHook::None},
    {&cvars::cc_distanceMin, CVarHook::None},
    {&cvars::cc_fovFar, CVarHook::None},
    {&cvars::cc_fovNear, CVarHook::None},
    {&cvars::cc_ignoreH, CVarHook::None},
    {&cvars::cc_inverseGamepadV, CVarHook::None},
    {&cvars::cc_inverseMouseV, CVarHook::None},
    {&cvars::cc_keyboardGrowTime, CVarHook::None},
    {&cvars::cc_keyboardMaxSpeed, CVarHook::None},
    {&cvars::cc_keyboardStartSpeed, CVarHook::None},
    {&cvars::cc_mouseScrollShrink, CVarHook::None},
    {&cvars::cc_mouseScrollSpeed, CVarHook::None},
    {&cvars::cc_mouseSensitivityHorizontal, CVarHook::None},
    {&cvars::cc_mouseSensitivityVertical, CVarHook::None},
    {&cvars::cc_playerSideChangeSpeed, CVarHook::None},
    {&cvars::cc_speedR, CVarHook::None},
    {&cvars::cc_speedX, CVarHook::None},
    {&cvars::cc_speedZ, CVarHook::None},
    {&cvars::cc_toggle2d3d, CVarHook::None},
    {&cvars::cc_toggle2d3dSpeed, CVarHook::None},
    {&cvars::cc_toggle2d3dWhilePush, CVarHook::None},
    {&cvars::cc_togglePlayerSide, CVarHook::None},
    {&cvars::cc_vertAngleMax, CVarHook::None},
    {&cvars::cc_vertAngleMin, CVarHook::None},
    {&cvars::cc_zoomDiscretStartIndex, CVarHook::None},
    {&cvars::cc_zoomMode, CVarHook::BoardZoomMode},
    {&cvars::game_baseHitImpulse, CVarHook::None},
    {&cvars::game_deathScreenDelay, CVarHook::None},
    {&cvars::game_dofWhenAiming, CVarHook::None},
    {&cvars::game_explosionRingDuration, CVarHook::None},
    {&cvars::game_friendlyFire, CVarHook::None},
    {&cvars::game_kickTimeout, CVarHook::None},
    {&cvars::game_linearExplosions, CVarHook::None},
    {&cvars::game_mutantChangeTime, CVarHook::None},
    {&cvars::game_playerHarvestRadius, CVarHook::None},
    {&cvars::game_playerParalyzeScale, CVarHook::None},
    {&cvars::game_playerRelaxTimeout, CVarHook::None},
    {&cvars::game_playerSlomoScaleRage, CVarHook::None},
    {&cvars::game_playerSlomoSwarmIsolate, CVarHook::None},
    {&cvars::game_rageOnKillTimeout, CVarHook::None},
    {&cvars::game_rageOnKillTimeScale, CVarHook::None},
    {&cvars::game_respawnOnTrackPenalty, CVarHook::None},
    {&cvars::game_slideTimeBeforeJump, CVarHook::None},
    {&cvars::game_slomoScaleDeath, CVarHook::None},
    {&cvars::game_slomoScaleRage, CVarHook::None},
    {&cvars::game_slomoScaleSwarmIsolate, CVarHook::None},
    {&cvars::game_stepOnKamikadze, CVarHook::None},
    {&cvars::game_throwPlayerAnimScale, CVarHook::None},
    {&cvars::game_throwPlayerScale, CVarHook::None},
    {&cvars::game_timeBeforeRegenerate, CVarHook::None},
    {&cvars::game_timeToHarvest, CVarHook::None},
    {&cvars::game_timeToLowerWeapon, CVarHook::None},
    {&cvars::game_trafficatorGlowDist, CVarHook::None},
    {&cvars::game_turretDamageTimeout, CVarHook::None},
    {&cvars::game_vehSpeedUpTimeout, CVarHook::None},
    {&cvars::game_weaponBlendTime, CVarHook::None},
    {&cvars::game_zombieRespawnTimer, CVarHook::None},
    {&cvars::sv_careerLevel, CVarHook::None},
    {&cvars::sv_chessFogOfWar, CVarHook::ChessServerSetting},
    {&cvars::sv_chessGameMapId, CVarHook::ChessServerSetting},
    {&cvars::sv_chessGameMode, CVarHook::ChessServerSetting},
    {&cvars::sv_chessGameTime, CVarHook::ChessServerSetting},
    {&cvars::sv_chessServerPlayerColor, CVarHook::ChessServerSetting},
    {&cvars::sv_chessStartPlacement, CVarHook::ChessServerSetting},
    {&cvars::sv_chessTimerType, CVarHook::ChessServerSetting},
    {&cvars::sv_dedicated, CVarHook::None},
    {&cvars::sv_gameMode, CVarHook::None},
    {&cvars::sv_knockoutTime, CVarHook::None},
    {&cvars::sv_lapCount, CVarHook::None},
    {&cvars::sv_logGameplayStatistic, CVarHook::None},
    {&cvars::sv_maxGates, CVarHook::None},
    {&cvars::sv_maxScoreCaptureFlag, CVarHook::None},
    {&cvars::sv_maxScoreChaseFlag, CVarHook::None},
    {&cvars::sv_maxScoreDestruction, CVarHook::None},
    {&cvars::sv_maxScoreGreed, CVarHook::None},
    {&cvars::sv_maxScoreInsane, CVarHook::None},
    {&cvars::sv_maxScoreJamboree, CVarHook::None},
    {&cvars::sv_maxScoreMarkGate, CVarHook::None},
    {&cvars::sv_maxScoreReturnFlag, CVarHook::None},
    {&cvars::sv_maxScoreTimeAttack, CVarHook::None},
    {&cvars::sv_nextLevel, CVarHook::None},
    {&cvars::sv_numBots, CVarHook::None},
    {&cvars::sv_respawnTime, CVarHook::None},
    {&cvars::sv_splitScreen, CVarHook::None},
    {&cvars::sv_splitScreenControllerMode, CVarHook::None},
    {&cvars::sv_updateRate, CVarHook::None},
    {&cvars::sv_vehicleClass, CVarHook::None},
    {&cvars::ai_debugActionEvents, CVarHook::None},
    {&cvars::ai_debugDistanceForNames, CVarHook::None},
    {&cvars::ai_debugDrawDistance, CVarHook::None},
    {&cvars::ai_debugHitBoxes, CVarHook::None},
    {&cvars::ai_debugNav, CVarHook::None},
    {&cvars::ai_debugSentences, CVarHook::None},
    {&cvars::ai_debugStateThread, CVarHook::None},
    {&cvars::ai_debugTriangulation, CVarHook::None},
    {&cvars::ai_drawDebugDefName, CVarHook::None},
    {&cvars::ai_drawDebugInfo, CVarHook::None},
    {&cvars::ai_drawDebugJointsName, CVarHook::None},
    {&cvars::ai_drawDebugMass, CVarHook::None},
    {&cvars::ai_drawDebugScale, CVarHook::None},
    {&cvars::ai_drawObstacles, CVarHook::None},
    {&cvars::ai_explosionEnvelopeDist, CVarHook::None},
    {&cvars::ai_maxViewDist, CVarHook::None},
    {&cvars::ai_monsterDistToUpdate, CVarHook::None},
    {&cvars::ai_showAiSounds, CVarHook::None},
    {&cvars::ai_triggerDebugTexSize, CVarHook::None},
    {&cvars::ai_triggerDebugTexTransp, CVarHook::None},
    {&cvars::ai_update, CVarHook::None},
    {&cvars::ai_usePathSimplify, CVarHook::None},
    {&cvars::ai_visualizeMoves, CVarHook::None},
    {&cvars::ai_visualizeOverlaps, CVarHook::None},
    {&cvars::ai_visualizeShots, CVarHook::None},
    {&cvars::ai_visualizeSweeps, CVarHook::None},
    {&cvars::ai_visualizeTraceLines, CVarHook::None},
    {&cvars::ai_zombieDebug, CVarHook::None},
    {&cvars::ai_zombieThink, CVarHook::None},
    {&cvars::r_anisoLevel, CVarHook::None},
    {&cvars::r_brightness, CVarHook::None},
    {&cvars::r_contrast, CVarHook::None},
    {&cvars::r_debugShading, CVarHook::DebugShading},
    {&cvars::r_depthPassHZ, CVarHook::None},
    {&cvars::r_drawDepth, CVarHook::RenderSetting},
    {&cvars::r_exposureResolveMode, CVarHook::ShaderQuality},
    {&cvars::r_forceAniso, CVarHook::None},
    {&cvars::r_fullscreen, CVarHook::None},
    {&cvars::r_gamma, CVarHook::None},
    {&cvars::r_height, CVarHook::None},
    {&cvars::r_msaa, CVarHook::None},
    {&cvars::r_msaaMode, CVarHook::None},
    {&cvars::r_psProfile, CVarHook::None},
    {&cvars::r_psVersion, CVarHook::None},
    {&cvars::r_shadersDebug, CVarHook::RenderSetting},
    {&cvars::r_shadersQuality, CVarHook::ShaderQuality},
    {&cvars::r_shadowTexResolution, CVarHook::RenderSetting},
    {&cvars::r_showMemStats, CVarHook::None},
    {&cvars::r_showOverdraw, CVarHook::RenderSetting},
    {&cvars::r_showStats, CVarHook::None},
    {&cvars::r_showStructStats, CVarHook::None},
    {&cvars::r_splitScreenMode, CVarHook::SplitScreenMode},
    {&cvars::r_vendor, CVarHook::None},
    {&cvars::r_viewMode, CVarHook::ViewMode},
    {&cvars::r_vsProfile, CVarHook::None},
    {&cvars::r_vsVersion, CVarHook::None},
    {&cvars::r_vsync, CVarHook::None},
    {&cvars::r_width, CVarHook::None},
    {&cvars::mp_materialParam0, CVarHook::MaterialParam},
    {&cvars::mp_materialParam1, CVarHook::MaterialParam},
    {&cvars::mp_materialParam2, CVarHook::MaterialParam},
    {&cvars::mp_poseAimPitch, CVarHook::None},
    {&cvars::mp_poseAimYaw, CVarHook::None},
    {&cvars::mp_poseDistance, CVarHook::None},
    {&cvars::mp_poseHeadPitch, CVarHook::None},
    {&cvars::mp_poseHeadYaw, CVarHook::None},
    {&cvars::mp_poseHeight, CVarHook::None},
    {&cvars::mp_poseMovePitch, CVarHook::None},
    {&cvars::mp_poseMoveRoll, CVarHook::None},
    {&cvars::mp_poseMoveYaw, CVarHook::None},
    {&cvars::mp_poseUser1, CVarHook::None},
    {&cvars::mp_poseUser2, CVarHook::None},
    {&cvars::mp_poseUser3, CVarHook::None},
    {&cvars::mp_poseUser4, CVarHook::None},
    {&cvars::mp_poseWindYaw, CVarHook::None},
    {&cvars::mp_vehFLSusp, CVarHook::None},
    {&cvars::mp_vehFRSusp, CVarHook::None},
    {&cvars::mp_vehFSuspRot, CVarHook::None},
    {&cvars::mp_vehFSuspTrans, CVarHook::None},
    {&cvars::mp_vehRLSusp, CVarHook::None},
    {&cvars::mp_vehRRSusp, CVarHook::None},
    {&cvars::mp_vehRSuspRot, CVarHook::None},
    {&cvars::mp_vehRSuspTrans, CVarHook::None},
    {&cvars::mp_vehSteer, CVarHook::None},
    {&cvars::scene_camMoveFrwd, CVarHook::None},
    {&cvars::scene_cubemapFarPlane, CVarHook::None},
    {&cvars::scene_drawAll, CVarHook::None},
    {&cvars::scene_drawOnlyZone, CVarHook::None},
    {&cvars::scene_fixCamera, CVarHook::None},
    {&cvars::scene_qtTransparency, CVarHook::None},
    {&cvars::scene_showBound, CVarHook::None},
    {&cvars::scene_showIrradiance, CVarHook::None},
    {&cvars::scene_showItems, CVarHook::None},
    {&cvars::scene_showLights, CVarHook::None},
    {&cvars::scene_showPortals, CVarHook::None},
    {&cvars::scene_showProjectors, CVarHook::None},
    {&cvars::scene_showQtDepth, CVarHook::None},
    {&cvars::scene_showShadowsDebug, CVarHook::None},
    {&cvars::scene_showSkidmarks, CVarHook::None},
    {&cvars::scene_showStats, CVarHook::None},
    {&cvars::scene_showWrapBorders, CVarHook::None},
    {&cvars::scene_showZoneName, CVarHook::None},
    {&cvars::scene_showZones, CVarHook::None},
    {&cvars::scene_useZones, CVarHook::None},
    {&cvars::s_dbgReverbFadeTime, CVarHook::None},
    {&cvars::s_dbgReverbLevel, CVarHook::SoundSetting},
    {&cvars::s_debugSoundscapes, CVarHook::None},
    {&cvars::s_disableReverb, CVarHook::None},
    {&cvars::s_fxVolume, CVarHook::SoundSetting},
    {&cvars::s_logEmit, CVarHook::None},
    {&cvars::s_masterVolume, CVarHook::SoundSetting},
    {&cvars::s_musicEnable, CVarHook::SoundSetting},
    {&cvars::s_musicVolume, CVarHook::SoundSetting},
    {&cvars::s_showInfo, CVarHook::None},
    {&cvars::s_soundEnable, CVarHook::SoundSetting},
    {&cvars::s_updateSoundscapes, CVarHook::None},
    {&cvars::s_voiceoverVolume, CVarHook::SoundSetting},
    {&cvars::net_channelType, CVarHook::None},
    {&cvars::net_checkVersion, CVarHook::None},
    {&cvars::net_fakeLag, CVarHook::None},
    {&cvars::net_gamePort, CVarHook::None},
    {&cvars::net_gatherByteFreq, CVarHook::None},
    {&cvars::net_locatorPort, CVarHook::None},
    {&cvars::net_nickname, CVarHook::None},
    {&cvars::net_password, CVarHook::None},
    {&cvars::net_reliableControl, CVarHook::None},
    {&cvars::net_reliableSnapshotTimeout, CVarHook::None},
    {&cvars::net_security, CVarHook::None},
    {&cvars::net_showStats, CVarHook::None},
    {&cvars::npc_dbgDormantState, CVarHook::None},
    {&cvars::npc_dbgEnemy, CVarHook::None},
    {&cvars::npc_dbgGrenade, CVarHook::None},
    {&cvars::npc_dbgHealth, CVarHook::None},
    {&cvars::npc_dbgMovePP, CVarHook::None},
    {&cvars::npc_dbgSquad, CVarHook::None},
    {&cvars::npc_drawDebugInfo, CVarHook::None},
    {&cvars::npc_ignoreDormant, CVarHook::None},
    {&cvars::npc_ignoreSounds, CVarHook::None},
    {&cvars::npc_stat, CVarHook::None},
    {&cvars::npc_think, CVarHook::None},
    {&cvars::ph_drawAabb, CVarHook::None},
    {&cvars::ph_drawBroadphase, CVarHook::None},
    {&cvars::ph_drawContacts, CVarHook::None},
    {&cvars::ph_drawControllers, CVarHook::None},
    {&cvars::ph_drawDynamic, CVarHook::None},
    {&cvars::ph_drawOverlaped, CVarHook::None},
    {&cvars::ph_drawStatic, CVarHook::None},
    {&cvars::ph_drawStaticSlope, CVarHook::None},
    {&cvars::ph_showProfiler, CVarHook::None},
    {&cvars::ph_showStats, CVarHook::None},
    {&cvars::ph_visualizeZbEnable, CVarHook::None},
    {&cvars::dbg_alwaysFatality, CVarHook::None},
    {&cvars::dbg_alwaysGib, CVarHook::None},
    {&cvars::dbg_forceReloadDefs, CVarHook::None},
    {&cvars::dbg_forceReloadModels, CVarHook::None},
    {&cvars::dbg_logMemory, CVarHook::None},
    {&cvars::dbg_obstaclePhysics, CVarHook::None},
    {&cvars::dbg_pickerOnlyPhys, CVarHook::None},
    {&cvars::dbg_speedBalanceForce, CVarHook::None},
    {&cvars::dbg_tornado, CVarHook::None},
    {&cvars::adjuster_baseColor, CVarHook::None},
    {&cvars::adjuster_enable, CVarHook::None},
    {&cvars::adjuster_height, CVarHook::None},
    {&cvars::adjuster_rightOffset, CVarHook::None},
    {&cvars::adjuster_settings, CVarHook::None},
    {&cvars::adjuster_substrateTrans, CVarHook::None},
    {&cvars::adjuster_topOffset, CVarHook::None},
    {&cvars::adjuster_width, CVarHook::None},
    {&cvars::ui_dblClickTimeOut, CVarHook::None},
    {&cvars::ui_enableStatus, CVarHook::None},
    {&cvars::ui_joy, CVarHook::None},
    {&cvars::ui_pathToSysUiResources, CVarHook::None},
    {&cvars::ui_pathToUiBase, CVarHook::None},
    {&cvars::ui_pathToUiResources, CVarHook::None},
    {&cvars::ui_tooltipDelay, CVarHook::None},
    {&cvars::ui_tooltipLifeTime, CVarHook::None},
    {&cvars::anim_dbgAttachEntity, CVarHook::None},
    {&cvars::anim_dbgBaseColor, CVarHook::None},
    {&cvars::anim_dbgBottomOffset, CVarHook::None},
    {&cvars::anim_dbgVelocity, CVarHook::None},
    {&cvars::anim_dbgWidth, CVarHook::None},
    {&cvars::anim_paramValue, CVarHook::None},
    {&cvars::anim_sequencerInheritDef, CVarHook::None},
    {&cvars::char_cameraSmothInert, CVarHook::None},
    {&cvars::char_drawCC, CVarHook::None},
    {&cvars::char_drawFrustum, CVarHook::None},
    {&cvars::char_gravityMul, CVarHook::None},
    {&cvars::char_headAimSpeed, CVarHook::None},
    {&cvars::char_skinWidth, CVarHook::None},
    {&cvars::char_stepOffsetTerm, CVarHook::None},
    {&cvars::chess_animSet, CVarHook::None},
    {&cvars::chess_classicSet, CVarHook::None},
    {&cvars::chess_draw, CVarHook::None},
    {&cvars::chess_flatSet, CVarHook::None},
    {&cvars::chess_showErrorLog, CVarHook::None},
    {&cvars::chess_showLog, CVarHook::None},
    {&cvars::chess_useThreading, CVarHook::None},
    {&cvars::grapher_align, CVarHook::None},
    {&cvars::grapher_enable, CVarHook::None},
    {&cvars::grapher_height, CVarHook::None},
    {&cvars::grapher_scaleLegend, CVarHook::None},
    {&cvars::grapher_settings, CVarHook::None},
    {&cvars::grapher_width, CVarHook::None},
    {&cvars::timer_avoidFrameClamp, CVarHook::None},
    {&cvars::timer_fixedstep, CVarHook::None},
    {&cvars::timer_fixedvalue, CVarHook::None},
    {&cvars::timer_sysPause, CVarHook::None},
    {&cvars::timer_timeScale, CVarHook::None},
    {&cvars::timer_uiPause, CVarHook::None},
    {&cvars::dummyMenu, CVarHook::None},
    {&cvars::fadeInColor, CVarHook::None},
    {&cvars::fadeOutColor, CVarHook::None},
    {&cvars::isFadeShow, CVarHook::None},
    {&cvars::lowViolence, CVarHook::None},
    {&cvars::ed_levelSX, CVarHook::None},
    {&cvars::ed_levelSZ, CVarHook::None},
    {&cvars::ed_levelX0, CVarHook::None},
    {&cvars::ed_levelZ0, CVarHook::None},
    {&cvars::ed_safeFrame, CVarHook::None},
    {&cvars::pe_bloom, CVarHook::None},
    {&cvars::pe_colRemap, CVarHook::None},
    {&cvars::pe_heatHaze, CVarHook::None},
    {&cvars::pe_heatHazeInt, CVarHook::None},
    {&cvars::pe_vignette, CVarHook::None},
    {&cvars::test_controllPrediction, CVarHook::None},
    {&cvars::test_gameplaysTime, CVarHook::None},
    {&cvars::test_playerDeath, CVarHook::None},
    {&cvars::test_playerParalyzeOnlyRun, CVarHook::None},
    {&cvars::test_surgeonRotAndAttack, CVarHook::None},
    {&cvars::cinematics_debug, CVarHook::None},
    {&cvars::cinematics_ignore, CVarHook::None},
    {&cvars::cinematics_noSounds, CVarHook::None},
    {&cvars::cinematics_subtitles, CVarHook::None},
    {&cvars::joy_deadZone, CVarHook::None},
    {&cvars::joy_saturation, CVarHook::None},
    {&cvars::joy_sensitive, CVarHook::None},
    {&cvars::joy_showState, CVarHook::None},
    {&cvars::mover_debug, CVarHook::None},
    {&cvars::mover_pushableMassScale, CVarHook::None},
    {&cvars::mover_useOverlaps, CVarHook::None},
    {&cvars::mover_useRaycasts, CVarHook::None},
    {&cvars::road_bboxTest, CVarHook::None},
    {&cvars::road_draw, CVarHook::None},
    {&cvars::road_drawBox, CVarHook::None},
    {&cvars::road_rotSegmentReduce, CVarHook::None},
    {&cvars::selector_baseColor, CVarHook::None},
    {&cvars::selector_leftOffset, CVarHook::None},
    {&cvars::selector_substrateTrans, CVarHook::None},
    {&cvars::selector_topOffset, CVarHook::None},
    {&cvars::wg_autoRebuild, CVarHook::None},
    {&cvars::wg_draw, CVarHook::None},
    {&cvars::wg_hullType, CVarHook::None},
    {&cvars::wg_testRouteType, CVarHook::None},
    {&cvars::xinput_leftStickSence, CVarHook::None},
    {&cvars::xinput_rightStickSence, CVarHook::None},
    {&cvars::xinput_sensitive, CVarHook::None},
    {&cvars::xinput_swapSticks, CVarHook::None},
    {&cvars::con_drawNotify, CVarHook::None},
    {&cvars::con_notifyTime, CVarHook::None},
    {&cvars::con_screenSize, CVarHook::None},
    {&cvars::mem_showStats, CVarHook::None},
    {&cvars::mem_showTags, CVarHook::None},
    {&cvars::mem_showTexMemTags, CVarHook::None},
    {&cvars::mouse_aimSensitiveFactor, CVarHook::None},
    {&cvars::mouse_sensitivity, CVarHook::None},
    {&cvars::mouse_swarmIsolateSensitiveFactor, CVarHook::None},
    {&cvars::nav_autoGenerate, CVarHook::None},
    {&cvars::nav_draw, CVarHook::None},
    {&cvars::cell_sensitive, CVarHook::None},
    {&cvars::file_logAccess, CVarHook::None},
    {&cvars::flares_inertness, CVarHook::None},
    {&cvars::ik_leg, CVarHook::None},
    {&cvars::jiggle_dbgAxis, CVarHook::None},
    {&cvars::m_filter, CVarHook::None},
    {&cvars::profile_name, CVarHook::None},
    {&cvars::script_showStats, CVarHook::None},
    {&cvars::thread_sampler, CVarHook::None},
    {&cvars::tm_enable, CVarHook::None},
    {&cvars::track_rotSegmentReduce, CVarHook::None},
    {&cvars::wrap_enable, CVarHook::None},
};
// clang-format on

// Links every record into the static list, in table order.
struct TableLink {
    // Runs once during static initialization, before main on the usual platforms. The records and
    // the table are constant-initialized, so they are complete by then. The order relative to
    // static constructors in other source files is not fixed, so such a constructor cannot rely on
    // these variables being linked, and LinkStaticCVar cannot rely on objects that are set up
    // there.
    TableLink()
    {
        // Visits all rows regardless of their tag, None included, because linking concerns every
        // variable while tags only matter for callbacks. The record is passed by reference and
        // stays where it is; it has static storage duration, so its address remains valid while
        // the program runs.
        for (const StaticCVarEntry& entry : kTable)
            LinkStaticCVar(*entry.variable);
    }
};

// The object holds no data and exists for its constructor's side effect. Removing it as an
// apparently unused variable would leave all 607 variables unlinked, with no compile error to show
// it. It has to come after the table, which its constructor names.
TableLink g_tableLink;

}  // namespace

// Derived from the array, so it follows the table when rows are added or removed: with 607 rows,
// 607 row sizes divided by one row size gives 607, whatever the padding. The cast turns the
// unsigned size into an int. It counts rows and not distinct variables, so a repeated row would
// raise it.
const int kStaticCVarTableCount = static_cast<int>(sizeof(kTable) / sizeof(kTable[0]));

// Gives every variable with the given tag the same callback and userData, and returns how many it
// found. The table only selects the variables; the callback is stored through SetChangeCallback.
// For example, the SunFlare tag touches four records and returns 4, and a tag without rows returns
// 0. With runNow the callback can also be run at once for each member, so that a subsystem picks
// up the current values without waiting for a change.
int InstallCVarHook(CVarHook hook, CVarChangeFn onChange, uint32_t userData, bool runNow)
{
    // None marks the rows without a group, so it must not be treated as a group. Without this test
    // the loop would match most of the table and hand the callback to hundreds of unrelated
    // variables, including those whose definitions name AcceptCVarChange or OnTmEnableChanged,
    // which are all tagged None.
    if (hook == CVarHook::None)
        return 0;
    int count = 0;
    // The first pass only installs. The calls wait for a second pass, so that when the callback
    // first runs, every member of the group already has it. In a single combined loop, a callback
    // that changed another member of its group could do so before that member had been given the
    // callback.
    for (const StaticCVarEntry& entry : kTable) {
        // The whole table is searched because the rows of a group need not be adjacent:
        // RenderSetting, for instance, has members among both the g_ and the r_ variables. Do not
        // stop at the first row that fails to match.
        if (entry.hook != hook)
            continue;
        // A null onChange is passed on as it is, and the row still counts. The same userData goes
        // to each member, so it can identify the subsystem or an instance but not the variable;
        // for that the callback has its CVar argument.
        entry.variable->SetChangeCallback(onChange, userData);
        ++count;
    }
    // Three conditions guard the immediate calls: the caller asked for them, there is a function
    // to call, and the static variables are registered. If registration has not happened yet, the
    // callbacks stay installed but the first run is skipped without notice. The returned count is
    // the same either way, so a caller that depends on the first run has to install after
    // registration.
    if (runNow && onChange && AreStaticCVarsRegistered()) {
        // Calls the function directly, once per member and in table order, whether or not the
        // value differs from its default. A result returned by the callback is dropped, so a
        // refusal has no effect here. The table is constant, so a callback that itself installs
        // another hook does not disturb this loop.
        for (const StaticCVarEntry& entry : kTable)
            if (entry.hook == hook)
                onChange(entry.variable, userData);
    }
    // The number of rows that matched, not the number of calls made. Zero means that the tag was
    // None or that no row has it, which a caller can use to notice a tag that was never assigned
    // in the table.
    return count;
}

// Finds the tag by comparing addresses, so it needs the global record itself; a copy with the same
// name is not recognised. The pointer is never dereferenced, which makes null a valid argument
// that simply matches no row. For example, the address of g_sunFlareSize matches the 66th row and
// gives SunFlare.
CVarHook GetCVarHook(const CVar* variable)
{
    // A linear search that stops at the first match. The last variable, or one that is not in the
    // table, costs 607 comparisons. That is fine for an occasional query but adds up when done for
    // many variables in every frame.
    for (const StaticCVarEntry& entry : kTable)
        if (entry.variable == variable)
            return entry.hook;
    // Reached for a null pointer or a variable without a row. The result is the same as for a row
    // tagged None, so it does not tell whether the variable is in the table. Nor does it say that
    // there is no callback: tm_enable also yields None although its definition names
    // OnTmEnableChanged.
    return CVarHook::None;
}

}  // namespace vk2
