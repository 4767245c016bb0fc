#pragma once
::game::Value Other_High_Script(::game::Args args);
