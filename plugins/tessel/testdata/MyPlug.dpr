library MyPlug;

{ My plugin
  Counts the nodes.
Second line
third line

  Author: Ann Author
  A plugin for the ZOR dialogue editor, started by ZOR Tessel. }

uses
  SysUtils,
  Classes,
  Forms,
  pluginfunc in 'pluginfunc.pas';

{$R *.res}

// What the editor shows of this plugin in its Plugins menu and plugin list.
function GetPluginName: shortstring; stdcall;
begin
  Result := 'My plugin';
end;

function GetPluginDescription: shortstring; stdcall;
begin
  Result := 'Counts nodes';
end;

// The editor version this plugin was written for.
function GetInterfaceVersion: shortstring; stdcall;
begin
  Result := '0.25';
end;

// The menu shortcut, empty for none.
function GetKeyShortCut: shortstring; stdcall;
begin
  Result := 'Alt+W';
end;

function CanAddToMenu: boolean; stdcall;
begin
  Result := True;
end;

// Started from the Plugins menu; basepath is the editor's folder without a trailing backslash.
procedure RunPlugin(basepath: shortstring); stdcall;
begin
end;



// This procedure is called when the plugin needs to update its display
// due to changes made to the dialogue
//
procedure PluginUpdate; stdcall;
begin
end;

// This function is used when you want to receive debug messages from the
// host application
//
procedure DebugIntercept (msg: pchar); stdcall;
begin
end;

exports
  
  
  PluginUpdate,
  DebugIntercept,
  SetApplicationHandle,
  GetInterfaceVersion,
  GetKeyShortCut,
  GetPluginName,
  GetPluginDescription,
  CanAddToMenu,
  RunPlugin;

begin
end.
