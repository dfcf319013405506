-- What a DAW reads of the plug-in's parameters, through the LV2 and the VST3 build side by side.
-- Run twice by check_host_values.sh, in two processes (the DAW's Lua tool cannot reopen a session
-- in the process that closed it):
--   SORREL_PHASE=create: a session with a track for each build. Before anything is set, every
--     parameter's description (range, default, switch or steps) is checked against the catalogue
--     and the VST3's values against their defaults. Then the host sets values, stores an LV2 preset
--     of the defaults, loads it over many host changes and sets one parameter right after the load
--     (the preset's many echoes must not overtake it), sets the values to keep, and saves.
--   SORREL_PHASE=reopen: loads that session, checks the VST3's values, rolls and saves again.
-- The LV2 values the plug-in holds are read from the saved states by the shell script. The host's
-- own LV2 property controls are printed, not checked: this DAW's version shows only values it has
-- set itself (see check_host_values.sh).
-- Environment: SORREL_SESSION_DIR, SORREL_PHASE, SORREL_EXPECTED (the catalogue, one parameter a
-- line: id kind default min max choices name).
AudioEngine:set_backend("None (Dummy)", "", "")

local dir = os.getenv("SORREL_SESSION_DIR")
local phase = os.getenv("SORREL_PHASE")
local uri = "https://corvo.audio/plugins/sorrel-eq:"
local failures = 0

local function check(ok, what)
    if not ok then
        failures = failures + 1
        print("sorrel: FAIL " .. what)
    end
end

local function near(a, b, tolerance)
    return math.abs(a - b) <= tolerance * math.max(1, math.abs(b))
end

-- The catalogue, in host order.
local catalogue, byId = {}, {}
for line in io.lines(os.getenv("SORREL_EXPECTED")) do
    local id, kind, default, min, max, count, name = line:match("^(%S+) (%S+) (%S+) (%S+) (%S+) (%S+) (.*)$")
    local spec = { id = id, kind = kind, default = tonumber(default), min = tonumber(min), max = tonumber(max),
                   count = tonumber(count), name = name, index = #catalogue }
    catalogue[#catalogue + 1] = spec
    byId[id] = spec
end
check(#catalogue == 527, "the catalogue lists " .. #catalogue .. " parameters")

-- The LV2 build's parameters are properties: one control each, named after the property's URI.
local function propertyControls(processor)
    local controls = {}
    local auto = processor:to_automatable()
    for p in auto:all_automatable_params():iter() do
        local c = auto:automation_control(p, false)
        local name = c:name()
        if name:sub(1, 9 + #uri) == "property-" .. uri then
            controls[name:sub(10 + #uri)] = c
        end
    end
    return controls
end

local function vst3Description(processor, index)
    local _, refs = processor:to_insert():plugin(0):get_parameter_descriptor(index, ARDOUR.ParameterDescriptor())
    return refs[2]
end

local function vst3Value(processor, id)
    local value = ARDOUR.LuaAPI.get_processor_param(processor, byId[id].index, true)
    return value
end

local function setVst3(processor, id, normalised)
    check(ARDOUR.LuaAPI.set_processor_param(processor, byId[id].index, normalised), "VST3 set " .. id)
end

-- Rolls until the transport has moved by `seconds` of audio (so the plug-in has run that many
-- cycles, however slow the machine), then stops. Messages to the plug-in reach it in the next cycle.
local function roll(s, seconds)
    local from = s:transport_sample()
    s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
    local waited = 0
    while s:transport_sample() - from < seconds * s:sample_rate() do
        assert(waited < 60000000, "the transport did not move")
        ARDOUR.LuaAPI.usleep(10000)
        waited = waited + 10000
    end
    s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
    while s:transport_rolling() do
        assert(waited < 120000000, "the transport did not stop")
        ARDOUR.LuaAPI.usleep(10000)
        waited = waited + 10000
    end
end

local shown = { "amount", "output", "phaseMode", "b1_freq", "b1_on", "b5_gain" }

local function printLv2Controls(tag, controls)
    local t = {}
    for _, id in ipairs(shown) do
        t[#t + 1] = id .. "=" .. tostring(controls[id]:get_value())
    end
    print("sorrel: LV2 controls as the host shows them " .. tag .. ": " .. table.concat(t, " "))
end

local function checkVst3Values(tag, processor, changed)
    local t = {}
    for _, spec in ipairs(catalogue) do
        local value = vst3Value(processor, spec.id)
        local want = changed[spec.id]
        if want == nil then
            want = vst3Description(processor, spec.index).normal
        end
        check(near(value, want, 1e-5), string.format("VST3 %s %s reads %.6g, expected %.6g", tag, spec.id, value, want))
    end
    for _, id in ipairs(shown) do
        t[#t + 1] = id .. "=" .. string.format("%.4g", vst3Value(processor, id))
    end
    print("sorrel: VST3 values (normalised) " .. tag .. ": " .. table.concat(t, " "))
end

-- Values the host sets and expects back after the session is reopened (VST3: normalised).
local vst3Kept = { amount = 0.75, phaseMode = 2 / 3, b1_on = 1 }

if phase == "create" then
    local s = create_session(dir, "sorrel", 48000)
    assert(s, "could not create a session")
    local lv2, vst3
    for _, format in ipairs({ "LV2", "VST3" }) do
        local track = s:new_audio_track(2, 2, nil, 1, format, ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
        local processor = ARDOUR.LuaAPI.new_plugin(s, "Sorrel EQ", ARDOUR.PluginType[format], "")
        assert(not processor:isnil(), "the host could not instantiate the " .. format .. " build")
        assert(track:add_processor_by_index(processor, 0, nil, true) == 0, "the host could not insert the " .. format)
        if format == "LV2" then lv2 = processor else vst3 = processor end
    end

    -- LV2 before anything is set: every property's range and default, switches as switches and
    -- choices in whole steps.
    local controls = propertyControls(lv2)
    for _, spec in ipairs(catalogue) do
        local c = controls[spec.id]
        check(c ~= nil, "LV2 has no control for " .. spec.id)
        if c ~= nil then
            local d = c:desc()
            local what = "LV2 " .. spec.id .. ": "
            check(near(d.normal, spec.default, 1e-5), what .. "default " .. d.normal .. ", expected " .. spec.default)
            check(near(d.lower, spec.min, 1e-6) and near(d.upper, spec.max, 1e-6),
                  what .. "range " .. d.lower .. " .. " .. d.upper .. ", expected " .. spec.min .. " .. " .. spec.max)
            check(d.toggled == (spec.kind == "switch"), what .. "toggled " .. tostring(d.toggled))
            check(d.integer_step == (spec.kind == "choice"), what .. "integer steps " .. tostring(d.integer_step))
        end
    end
    print(string.format("sorrel: LV2 descriptions: amount default %g (%g .. %g), phaseMode %s, bypass %s",
                        controls.amount:desc().normal, controls.amount:desc().lower, controls.amount:desc().upper,
                        controls.phaseMode:desc().integer_step and "in whole steps" or "continuous",
                        controls.bypass:desc().toggled and "a switch" or "a slider"))
    printLv2Controls("before anything is set", controls)

    -- VST3 before anything is set: names in host order, discrete parameters in steps, values at
    -- their defaults.
    for _, spec in ipairs(catalogue) do
        local d = vst3Description(vst3, spec.index)
        local what = "VST3 " .. spec.id .. ": "
        check(d.label == spec.name, what .. "label '" .. d.label .. "', expected '" .. spec.name .. "'")
        -- A choice of two is one step: the host offers it as a switch, with the choices' names.
        if spec.kind == "switch" or spec.count == 2 then
            check(d.toggled, what .. "not a switch")
        elseif spec.kind == "choice" then
            check(d.rangesteps == spec.count, what .. d.rangesteps .. " steps, expected " .. spec.count)
            check(near(d.normal * (spec.count - 1), spec.default, 1e-5), what .. "default " .. d.normal)
        else
            check(d.rangesteps == 0 and not d.toggled, what .. "not continuous")
        end
    end
    checkVst3Values("before anything is set", vst3, {})

    -- A preset of the defaults, loaded over host changes to 49 parameters; one of them is set again
    -- right after the load.
    local lv2Plugin = lv2:to_insert():plugin(0)
    local preset = lv2Plugin:save_preset("sorrel-host-values")
    check(preset.valid, "the LV2 preset was not saved")
    local group = PBD.GroupControlDisposition.NoGroup
    for band = 1, 24 do
        controls["b" .. band .. "_gain"]:set_value(6, group)
        controls["b" .. band .. "_on"]:set_value(1, group)
    end
    controls.amount:set_value(150, group)
    roll(s, 0.3)
    check(lv2Plugin:load_preset(preset), "the LV2 preset did not load")
    controls.b5_gain:set_value(-4, group)
    roll(s, 0.5)

    -- The values to keep.
    controls.amount:set_value(150, group)
    controls.b1_freq:set_value(2500, group)
    controls.phaseMode:set_value(2, group)
    controls.b1_on:set_value(1, group)
    for id, value in pairs(vst3Kept) do
        setVst3(vst3, id, value)
    end
    roll(s, 0.5)
    printLv2Controls("after the host set them", controls)
    checkVst3Values("after the host set them", vst3, vst3Kept)

    check(s:save_state("", false, false, false, false, false) == 0, "the session was not saved")
elseif phase == "reopen" then
    local s = load_session(dir, "sorrel")
    assert(s, "could not load the session")
    local lv2 = s:route_by_name("LV2"):nth_plugin(0)
    local vst3 = s:route_by_name("VST3"):nth_plugin(0)
    assert(not lv2:isnil() and not vst3:isnil(), "the reopened session lacks a plug-in")
    printLv2Controls("after the session was reopened", propertyControls(lv2))
    checkVst3Values("after the session was reopened", vst3, vst3Kept)
    roll(s, 0.5)
    check(s:save_state("", false, false, false, false, false) == 0, "the session was not saved again")
else
    error("SORREL_PHASE must be create or reopen")
end

print("sorrel: failures " .. failures)
close_session()
