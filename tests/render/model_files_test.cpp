// Model files: the mesh file's checks, skins from ".mdf" files, the model
// description grammar and the skeleton chunk.
#include "model_fixture.h"
#include "core/files/chunk_file.h"
#include "render/geometry/geometry.h"
#include "render/texture/texture.h"

namespace vk2::rend::test {
namespace {

// Matches by substring, so a test can name just the telling part of a message and leave out the
// file name or the numbers around it. Nothing logged counts as not found.
bool HasLine(const LogCapture& log, const std::string& text) {
    for (const std::string& line : log.Errors())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Each case takes a sound two-bone box model, breaks one thing and expects the load to fail with
// the message for that check. As the rest of the file stays valid, an earlier check can't hide the
// one under test.
TEST_F(ModelTest, MeshFileRefusals) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture. Whatever they
        // change has to be reachable from the model passed in.
        void (*spoil)(writer::Model&);
        const char* message;
    } cases[] = {
        {"header after a mesh", [](writer::Model& m) { m.headerLast = true; },
         "Input file 'models\\bad.mdl' not correct model file or model format out of date"},
        {"mesh header of 60", [](writer::Model& m) { m.meshes[0].headerSize = 60; },
         "Wrong mesh header (may model file format out of date?) in mesh 0 of model file models\\bad.mdl"},
        {"vertex size off", [](writer::Model& m) { m.meshes[0].vertexSize = 24; },
         "Wrong vertex format (may model file out of date?) in mesh 0 of model file models\\bad.mdl"},
        {"material slot past the count", [](writer::Model& m) { m.meshes[0].materialSlot = 1; },
         "Material slot 1 of mesh 0"},
        {"index past the vertices", [](writer::Model& m) { m.meshes[0].indices[4] = 24; },
         "Index 4 of mesh 0 of model file models\\bad.mdl is not below its 24 vertices"},
        {"stream shorter than its vertices", [](writer::Model& m) { m.meshes[0].streams[0].bytes.resize(28 * 23); },
         "Wrong vertex format"},
        {"palette past the bones", [](writer::Model& m) { m.meshes[0].paletteBoneCount = 3; },
         "Palette of mesh 0 of model file models\\bad.mdl runs past the 2 bones"},
        {"LOD boundary past the meshes", [](writer::Model& m) { m.lodBoundaries[0] = 2; },
         "LOD boundary 2 past the 1 meshes"},
        {"bone data one bone short", [](writer::Model& m) { m.boneBytesDelta = -240; },
         "Skeleton chunk data 'models\\bad.mdl' corrupted"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since the spoiled field would otherwise carry over into the
        // next one.
        writer::Model m = BoxModel(2);
        c.spoil(m);
        Write("models/bad.mdl", writer::BuildModelFile(m));
        // Starts after the file is written and ends with the case, so a message from an earlier
        // case can't satisfy this one.
        LogCapture log;
        RenderModel model;
        model.Init(false);
        EXPECT_FALSE(model.LoadMeshFile("models\\bad.mdl")) << c.what;
        // The test for an empty log guards the [0] in the failure text, which is evaluated when
        // the expectation fails because nothing was logged.
        EXPECT_TRUE(HasLine(log, c.message)) << c.what << ": " << (log.Errors().empty() ? "" : log.Errors()[0]);
        model.Destroy();
    }
    // A second mesh chunk beyond the header's count, and a file of another kind.
    writer::Model two = BoxModel(0, 2);
    std::vector<uint8_t> bytes = writer::BuildModelFile(two);
    // Both mesh chunks stay in the file while the header now announces one. The loader has to stop
    // at the second chunk, as it has no room reserved for it by the count.
    bytes[44] = 1;  // the header chunk's mesh count (first chunk data at 44)
    Write("models/bad.mdl", bytes);
    LogCapture log;
    RenderModel model;
    model.Init(false);
    EXPECT_FALSE(model.LoadMeshFile("models\\bad.mdl"));
    EXPECT_TRUE(HasLine(log, "holds more mesh chunks than its 1 meshes"));
    model.Destroy();
    // The same model object is loaded again after Destroy without another Init. The log still
    // holds the lines of the load before, so the text looked for below must be one that load could
    // not have written.
    Write("models/bad.mdl", std::string("not a chunk file at all, but long enough to be looked at"));
    EXPECT_FALSE(model.LoadMeshFile("models\\bad.mdl"));
    EXPECT_TRUE(HasLine(log, "Input file 'models\\bad.mdl' not correct chunk file"));
    model.Destroy();
}

// The counterpart of the refusals: two meshes with different slots and sizes, three bones and
// extras in one file, so that counts, bounds and skeleton can be told apart by mesh.
TEST_F(ModelTest, MeshFileBuildsGeometryAndSkeleton) {
    writer::Model m = BoxModel(3);
    // The square below uses slot 1, and a slot must be below the material count, so one material
    // would have the file refused.
    m.materialCount = 2;
    m.meshes.push_back(writer::MakeSquareMesh(2.0f, 1));
    m.extraCount = 2;
    Write("models/ok.mdl", writer::BuildModelFile(m));
    LogCapture log;
    RenderModel model;
    model.Init(false);
    ASSERT_TRUE(model.LoadMeshFile("models\\ok.mdl")) << ::testing::PrintToString(log.Errors());
    ASSERT_EQ(model.meshCount, 2);
    // Six faces with four vertices of their own give 24, and two triangles for each face give 6 *
    // 2 * 3 = 36 indices. The square is a single face with 6.
    EXPECT_EQ(model.meshes[0]->vertexCount, 24u);
    EXPECT_EQ(model.meshes[0]->indexCount, 36u);
    EXPECT_EQ(model.meshes[1]->indexCount, 6u);
    EXPECT_EQ(model.meshInfos[1].materialSlot, 1);
    EXPECT_EQ(model.bounds[0], -1.0f);  // the square reaches x = -1
    // The bounds hold the minimum in 0 to 2 and the maximum in 3 to 5, over both meshes. The
    // square sets the smallest x, the box with its half size of 0.5 the largest y.
    EXPECT_EQ(model.bounds[4], 0.5f);
    EXPECT_EQ(model.skeleton.BoneCount(), 3u);
    EXPECT_NE(model.skeleton.extras, nullptr);
    model.Destroy();
    EXPECT_EQ(model.meshes, nullptr);
}

TEST_F(ModelTest, SkeletonExtrasBindMatricesAndCaseSensitiveNames) {
    for (uint32_t extras : {1u, 2u}) {
        writer::Model m = BoxModel(3);
        // A rotation on the last bone keeps its bind matrix from being a pure translation, for
        // which a wrong order of multiplication could go unnoticed.
        m.bones[2].rotation = Quat::FromAxisAngle({0, 0, 1}, 0.5f);
        m.extraCount = extras;
        Write("models/sk.mdl", writer::BuildModelFile(m));
        RenderModel model;
        model.Init(false);
        ASSERT_TRUE(model.LoadMeshFile("models\\sk.mdl"));
        EXPECT_EQ(model.skeleton.ExtraCount(), extras);
        // The count is kept in both cases, but the array exists just for the count of 2. Code that
        // reads extras has to test the pointer, not the count.
        EXPECT_EQ(model.skeleton.extras != nullptr, extras == 2) << extras;
        EXPECT_EQ(model.GetBoneIndex("b2"), 2);
        // Bone names are compared with their case, unlike model names, which the manager finds in
        // any case.
        EXPECT_EQ(model.GetBoneIndex("B2"), -1);
        // b2 is the child of b1 and so the grandchild of b0. The dependants therefore reach down
        // the whole chain and not just to direct children.
        EXPECT_TRUE(model.skeleton.bones[0].dependants.Has(2));
        // The bind matrix in the model's space undoes the inverse bind matrix.
        const Matrix44 product = Matrix44::Multiply(model.skeleton.ModelBindMatrix(2), model.skeleton.bones[2].inverseBind);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
        // Translation is in row 3. The bones lie at 0, 1 and 1 from their parents, so b2 ends at 0
        // + 1 + 1 = 2; its own rotation turns it in place and doesn't move it.
        EXPECT_NEAR(model.skeleton.ModelBindMatrix(2).m[3][0], 2.0f, 1e-6f);
        model.Destroy();
    }
}

TEST_F(ModelTest, SkeletonRefusesBadParentsAndNames) {
    writer::Model m = BoxModel(2);
    // The bone names itself as its parent. A parent has to come before its child, since world
    // matrices are built in one pass from the first bone to the last.
    m.bones[1].parent = 1;
    Write("models/sk.mdl", writer::BuildModelFile(m));
    LogCapture log;
    RenderModel model;
    model.Init(false);
    EXPECT_FALSE(model.LoadMeshFile("models\\sk.mdl"));
    EXPECT_TRUE(HasLine(log, "bone 1 has a bad name or parent 1"));
    model.Destroy();
}

// A model without a ".model" description takes its one skin from the ".mdf" of the same name. If
// that file is absent the model still loads, with default materials in its slots.
TEST_F(ModelTest, BareMeshTakesTheDefaultSkinFromItsSkinFile) {
    writer::Model m = BoxModel();
    m.materialCount = 2;
    // The mesh uses slot 1 alone, yet both materials are expected below: a skin is filled by the
    // model's material count, not by the slots in use.
    m.meshes[0].materialSlot = 1;
    WriteBareModel("models/crate", m);
    RenderModel* model = Manager().GetModel("models/crate");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->skinCount, 1);
    EXPECT_EQ(std::string(model->skins[0].name.CStr()), "default");
    EXPECT_EQ(model->skins[0].hiddenMask, 0u);
    EXPECT_EQ(FakeMaterials::PatternOf(model->skins[0].materials[0]), "p0");
    EXPECT_EQ(FakeMaterials::PatternOf(model->skins[0].materials[1]), "p1");

    // Without the skin file: default materials and two error lines.
    Write("models/bare.mdl", writer::BuildModelFile(BoxModel()));
    LogCapture log;
    model = Manager().GetModel("models/bare");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(FakeMaterials::PatternOf(model->skins[0].materials[0]), "<default>");
    const std::vector<std::string> errors = log.Errors();
    // The exact count matters here: the failure to open the file is followed by the mismatch of 0
    // materials against 1, and nothing else is reported.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Cant open skin description file 'models\\bare.mdf'");
    EXPECT_EQ(errors[1], "Skin description file 'models\\bare.mdf' contain 0 materials, that differ from model need 1");
    // The registered name has backslashes and no extension, whatever form the caller used.
    EXPECT_EQ(std::string(model->name.CStr()), "models\\bare");
}

TEST_F(ModelTest, DescriptionSkinsMoverBoneLegsAndJiggleBones) {
    // Five bones give the leg its four names b1 to b4 with b0 left over, and three meshes give the
    // list "0 2" a mesh to hide.
    writer::Model m = BoxModel(5, 3);
    m.materialCount = 1;
    Write("models/hero/hero.mdl", writer::BuildModelFile(m));
    Write("models/hero/a.mdf", writer::BuildSkinFile({"pa"}));
    Write("models/hero/b.mdf", writer::BuildSkinFile({"pb"}));
    Write("models/hero/hero.model",
          std::string("mesh hero.mdl\n"
                      "skin plain a.mdf\n"
                      "skin some a materialsID 0 2\n"
                      "skin none b.mdf materialsID 40\n"
                      "moverBone 3\n"
                      "jigglebone b4 { length 2 xlimit_min 10 xlimit_max 5 }\n"
                      "jigglebone b2 { stiffness 3 damping 0.5 zlimit_max 90 }\n"
                      "jigglebone b1 { length 1 }\n"
                      "hitBoxes { 7 b1 (0 1 2) (0.5 0.5 0.5) }\n"
                      "legs { (b1 b2 b3 b4) }\n"));
    LogCapture log;
    RenderModel* model = Manager().GetModel("models/hero/hero");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->skinCount, 3);
    EXPECT_EQ(model->skins[0].hiddenMask, 0u);
    // The listed meshes are the visible ones: 0 and 2 set bits 1 and 4, together 0x5, and the mask
    // hides the complement. Mesh 1 is hidden, as are the bits beyond the model's meshes.
    EXPECT_EQ(model->skins[1].hiddenMask, ~0x5u);
    // Mesh 40 has no bit in a mask of 32. It is left out rather than wrapped round to bit 8, so no
    // mesh is shown.
    EXPECT_EQ(model->skins[2].hiddenMask, ~0u);
    // "a" and "a.mdf" name one file: one set of materials.
    EXPECT_EQ(model->skins[1].materials, model->skins[0].materials);
    // Three skins but two materials, one for each skin file. As skins 0 and 1 point to the same
    // array, it must be freed once and not once for each skin.
    EXPECT_EQ(FakeMaterials::Live().size(), 2u);
    EXPECT_EQ(model->GetSkinIndex("none"), 2);
    EXPECT_EQ(model->moverBone, 3);
    // The lower limit of 10 lies above the upper one of 5. That drops b4 alone; the model and its
    // other two jiggle bones stay.
    EXPECT_TRUE(HasLine(log, "invalid jingle bone b4 limits 'models\\hero\\hero.model'"));
    ASSERT_EQ(model->jiggleBoneCount, 2);
    EXPECT_EQ(model->jiggleBones[0].bone, 1u);  // sorted by bone
    EXPECT_EQ(model->jiggleBones[1].bone, 2u);
    // Limits are written in degrees and kept in radians: 90 becomes half of pi.
    EXPECT_NEAR(model->jiggleBones[1].zMax, 1.5707963f, 1e-6f);
    // A limit left out starts as the largest negative float and goes through the same conversion
    // to radians, so it ends near -5.9e36. Code that looks for an unset limit can't compare with
    // the largest float itself.
    EXPECT_EQ(model->jiggleBones[1].xMin, -3.4028235e38f * 0.017453292f);
    ASSERT_EQ(model->hitBoxCount, 1);
    EXPECT_EQ(model->hitBoxes[0].kind, 7);
    EXPECT_EQ(model->hitBoxes[0].bone, 1);
    EXPECT_EQ(model->hitBoxes[0].origin[2], 2.0f);
    ASSERT_EQ(model->legCount, 1);
    EXPECT_EQ(model->legs[0].toe, 4);
}

// Tells the errors that cost the whole model (a bad leg bone, no skins, a missing mesh) from those
// that are logged while the model still loads.
TEST_F(ModelTest, DescriptionFailuresAndUnknownNames) {
    Write("models/m/m.mdl", writer::BuildModelFile(BoxModel(2)));
    Write("models/m/s.mdf", writer::BuildSkinFile({"p"}));
    struct Case {
        const char* text;
        bool loads;
        // Null where the outcome alone is checked and no message is looked for.
        const char* message;
    } cases[] = {
        {"mesh m\nskin s s\nmoverBone nobody\n", true, nullptr},
        {"mesh m\nskin s s\nlegs { (b0 b1 b1 nobody) }\n", false, "bad leg toe bone name 'nobody' for model 'models\\m\\m'"},
        {"mesh m\nskin s s\nhitBoxes { 1 nobody (0 0 0) (1 1 1) }\n", true, "bad hit box bone name 'nobody'"},
        {"mesh m\nskin s s\nhitBoxes { 1 b0 (0 0) (1 1 1) }\n", true, "Invalid hitbox table for model 'models\\m\\m'!"},
        {"mesh m\n", false, "Model 'models\\m\\m' contain no one skins"},
        {"mesh missing\nskin s s\n", false, "Can't read mesh file 'models\\m\\missing.mdl' for model 'models\\m\\m'"},
        {"mesh m\nskin s s\nmoverBone 9\n", true, "Mover bone 9 of model 'models\\m\\m' is not a bone"},
        {"mesh m\nskin s s\nwobble 3\n", true, "Unknown token 'wobble'"},
        {"jigglebone b0 { length 1 }\nmesh m\nskin s s\n", true, "'mesh' expected before jiggle bone info"},
    };
    for (const Case& c : cases) {
        // Each case writes its text over the same file, so the model of the case before must be
        // gone by now or the manager would hand that one out again.
        Write("models/m/m.model", std::string(c.text));
        LogCapture log;
        RenderModel* model = Manager().GetModel("models/m/m");
        // A failed load shows up as a turn to the default model. This folder has none, so the
        // pointer is then null and may be used just when loaded is true.
        const bool loaded = !Manager().WasDefaultModelUsed();
        EXPECT_EQ(loaded, c.loads) << c.text;
        if (c.message) {
            EXPECT_TRUE(HasLine(log, c.message)) << c.text;
        }
        if (loaded) {
            // Holds for each case that loads: an unknown mover bone name, the number 9 with two
            // bones, and no moverBone line at all end in -1.
            EXPECT_EQ(model->moverBone, -1) << c.text;
            Manager().ReleaseModel(model);
        }
    }
}

// Collision images reach the physics side's reader; the loaders report
// progress before each file.
struct FakePhysics {
    // Loads minus releases. The hooks are lambdas without captures, so what they share has to be
    // static.
    static int& Loads() {
        static int n = 0;
        return n;
    }
    static std::string& Image() {
        static std::string s;
        return s;
    }
};

// The collision image goes from the file to the load hook, and the result back through the release
// hook. A refused image fails the whole model, whether found by the model's name or named in a
// description.
TEST_F(ModelTest, PhysicsFilesAndLoadingProgress) {
    ModelPhysicsHooks hooks;
    hooks.load = [](const void* image, uint32_t size) -> ModelPhysics* {
        // Counted before the image is judged, so a refused one adds to the count without a release
        // to match. That is why the balance of zero is checked before the bad file comes in.
        ++FakePhysics::Loads();
        FakePhysics::Image().assign(static_cast<const char*>(image), size);
        static int holder;
        // The address of holder is just a value that isn't null. Neither hook reads through it.
        return FakePhysics::Image().rfind("bad", 0) == 0 ? nullptr : reinterpret_cast<ModelPhysics*>(&holder);
    };
    hooks.release = [](ModelPhysics*) { --FakePhysics::Loads(); };
    SetModelPhysicsHooks(hooks);
    static int progress = 0;
    // A static outlives the test, so it is set back in case the test runs again in the same
    // process.
    progress = 0;
    SetLoadingProgressHook([](int step) { progress += step == 2; });

    auto physicsFile = [](const char* text) {
        ChunkFileWriter w;
        w.typeName = "MODEL";
        w.AddChunk(3);
        const int c = w.AddChunk(kChunkPhysics);
        // The length leaves out the closing zero, so the image holds the letters alone.
        w.AddData(c, uint32_t(std::strlen(text)), text);
        return w.Build();
    };
    WriteBareModel("models/rock", BoxModel());
    Write("models/rock.mdp", physicsFile("good"));
    RenderModel* rock = Manager().GetModel("models/rock");
    ASSERT_NE(rock, nullptr);
    EXPECT_NE(rock->physics, nullptr);
    // Four letters need no padding, which is what lets the image compare equal to the plain text.
    EXPECT_EQ(FakePhysics::Image(), "good");  // padded to four bytes
    EXPECT_EQ(progress, 2);  // the mesh file and the physics file
    Manager().ReleaseModel(rock);
    EXPECT_EQ(FakePhysics::Loads(), 0);

    Write("models/rock.mdp", physicsFile("bad!"));
    LogCapture log;
    // No default model was written here, so both sides are null. The model was released above,
    // which makes this call read the new file.
    EXPECT_EQ(Manager().GetModel("models/rock"), Manager().GetDefaultModel());
    EXPECT_TRUE(HasLine(log, "Failed load model physics file 'models\\rock.mdp'"));
    Write("models/m/m.mdl", writer::BuildModelFile(BoxModel()));
    Write("models/m/s.mdf", writer::BuildSkinFile({"p"}));
    // The path is taken from the description's own folder: models\m\..\rock becomes models\rock.
    Write("models/m/m.model", std::string("mesh m\nphysics ../rock\nskin s s\n"));
    EXPECT_EQ(Manager().GetModel("models/m/m"), nullptr);
    EXPECT_TRUE(HasLine(log, "Can't read physics from 'models\\rock.mdp' for model 'models\\m\\m'"));
    // Both hooks are global and the fixture doesn't reset them, so later tests would otherwise go
    // on calling these lambdas.
    SetModelPhysicsHooks({});
    SetLoadingProgressHook(nullptr);
}

}  // namespace
}  // namespace vk2::rend::test
