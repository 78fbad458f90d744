Shader "Movie/Colour" {
  Properties { _Color ("Main Color", Color) = (1,1,1,1) _MainTex ("Base", 2D) = "white" {} }
  SubShader {
    Tags { "Queue"="Transparent" "IgnoreProjector"="True" "RenderType"="Transparent" }
    Cull Off Lighting Off ZWrite Off Fog { Mode Off } Blend SrcAlpha OneMinusSrcAlpha
    BindChannels { Bind "Color", color Bind "Vertex", vertex }
    Pass {
      SetTexture [_MainTex] { constantColor [_Color] combine constant * primary }
    }
  }
}
